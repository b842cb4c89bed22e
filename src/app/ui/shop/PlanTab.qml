import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// One tab of the shop's strip; its title comes from the price list, so it is shown
// as plain text.
TabButton {
    id: tab

    Accessible.name: text
    Accessible.onPressAction: clicked()

    contentItem: Label {
        text: tab.text
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.Medium
        color: tab.checked ? Colors.primary : Colors.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
