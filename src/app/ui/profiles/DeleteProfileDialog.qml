import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// Asked before a profile is deleted; only Confirm deletes it (the store stops the core
// first when it is the profile in use).
Dialog {
    id: dialog

    property string profileId
    property string profileName
    property string payment

    function ask(askedId: string, askedName: string, askedPayment: string) {
        profileId = askedId;
        profileName = askedName;
        payment = askedPayment;
        open();
    }

    objectName: "deleteProfileDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    title: L10n.confirm
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 8

        Label {
            objectName: "deleteProfileText"
            text: "[" + dialog.profileName + "] " + dialog.payment
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: L10n.deleteWarning
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "deleteCancel"
            flat: true
            text: L10n.cancel
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: dialog.close()
        }
        Button {
            objectName: "deleteConfirm"
            highlighted: true
            text: L10n.confirm
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: {
                dialog.close();
                ProfilesBackend.deleteProfile(dialog.profileId);
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
