import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// "Test": measures every node of the list.
AbstractButton {
    id: button

    objectName: "testAllButton"
    implicitWidth: implicitContentWidth + 40
    implicitHeight: 56
    hoverEnabled: true
    text: L10n.test
    Accessible.role: Accessible.Button
    Accessible.name: L10n.test
    Accessible.onPressAction: clicked()

    background: Rectangle {
        radius: 16
        color: button.hovered ? Qt.darker(Colors.primaryContainer, 1.05) : Colors.primaryContainer
    }
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        RowLayout {
            anchors.centerIn: parent
            spacing: 8

            Icon {
                name: "speed"
                color: Colors.onPrimaryContainer
            }
            Label {
                text: L10n.test
                textFormat: Text.PlainText
                font.weight: Font.Medium
                color: Colors.onPrimaryContainer
            }
        }
    }
}
