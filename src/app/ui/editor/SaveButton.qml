import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The editor's floating action: a save symbol and "Save".
AbstractButton {
    id: button

    objectName: "saveButton"
    implicitWidth: implicitContentWidth + 40
    implicitHeight: 56
    hoverEnabled: true
    // Disabled while a save runs; it looks so.
    opacity: enabled ? 1 : 0.5
    text: L10n.save
    Accessible.role: Accessible.Button
    Accessible.name: L10n.save
    Accessible.onPressAction: clicked()

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: 16
        color: button.down ? Qt.darker(Colors.primaryContainer, 1.1)
                           : button.hovered ? Qt.darker(Colors.primaryContainer, 1.05) : Colors.primaryContainer
        border.width: button.visualFocus ? 2 : 0
        border.color: Colors.primary
    }

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        RowLayout {
            anchors.centerIn: parent
            spacing: 10
            Icon {
                name: "save"
                color: Colors.onPrimaryContainer
            }
            Label {
                text: button.text
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Colors.onPrimaryContainer
            }
        }
    }
}
