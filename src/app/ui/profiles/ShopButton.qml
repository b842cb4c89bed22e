import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// "Shop": loads the prices and payment methods, then the shop takes the page's place.
// A press while they load does nothing.
AbstractButton {
    id: button

    property bool loading: false

    objectName: "shopButton"
    implicitWidth: implicitContentWidth + 40
    implicitHeight: 56
    hoverEnabled: true
    text: loading ? L10n.loading : L10n.shop
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    onClicked: {
        if (loading)
            return;
        loading = true;
        // The page, and this button with it, goes away when the shop opens.
        const self = button;
        ProfilesBackend.openShop().then(() => {
            if (self)
                self.loading = false;
        });
    }

    background: Rectangle {
        radius: 16
        color: button.hovered ? Qt.darker(Colors.primaryContainer, 1.05) : Colors.primaryContainer
    }
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        RowLayout {
            anchors.centerIn: parent
            spacing: 8

            BusyIndicator {
                visible: button.loading
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                Accessible.ignored: true
            }
            Icon {
                visible: !button.loading
                name: "shopping_cart"
                color: Colors.onPrimaryContainer
            }
            Label {
                text: button.text
                textFormat: Text.PlainText
                font.weight: Font.Medium
                color: Colors.onPrimaryContainer
            }
        }
    }
}
