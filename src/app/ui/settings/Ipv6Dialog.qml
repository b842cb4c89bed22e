import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// Asked before IPv6 is switched on; only Confirm switches it on.
Dialog {
    id: dialog

    objectName: "ipv6Dialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    title: L10n.confirm
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: Label {
        text: L10n.ipv6Warning
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "ipv6Cancel"
            flat: true
            text: L10n.cancel
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: dialog.close()
        }
        Button {
            objectName: "ipv6Confirm"
            highlighted: true
            text: L10n.confirm
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: {
                dialog.close();
                GlobalProvider.proxyIpv6 = true;
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
