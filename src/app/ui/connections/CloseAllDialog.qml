import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// Asked before every connection is closed; only "Close All" closes them.
Dialog {
    id: dialog

    objectName: "closeAllDialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    title: L10n.closeAllConnections
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: Label {
        text: L10n.closeAllQuestion
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "closeAllCancel"
            flat: true
            text: L10n.cancel
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: dialog.close()
        }
        Button {
            objectName: "closeAllConfirm"
            highlighted: true
            text: L10n.closeAllConnections
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: {
                dialog.close();
                ConnectionsBackend.closeAll();
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
