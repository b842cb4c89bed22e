import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One segment of the mode selector: a symbol and a label in a 60-unit box, outlined,
// filled when it is the chosen one. Its checked state follows the store, not clicks;
// screen readers see a radio button.
RadioButton {
    id: segment

    property string symbol
    property string label
    property bool first: false
    property bool last: false

    implicitWidth: 60 + 40
    implicitHeight: 40
    hoverEnabled: true
    checkable: false
    indicator: null
    text: label
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.onPressAction: clicked()

    background: Rectangle {
        color: segment.checked ? Colors.secondaryContainer
                               : segment.hovered ? Colors.surfaceContainerHigh : "transparent"
        border.width: 1
        border.color: Colors.outline
        radius: segment.first || segment.last ? 20 : 0

        // Square off the inner corners of the end segments.
        Rectangle {
            visible: segment.first || segment.last
            width: parent.width / 2
            height: parent.height
            x: segment.first ? parent.width / 2 : 0
            color: parent.color
            border.width: 1
            border.color: Colors.outline
        }
        Rectangle {
            visible: segment.first || segment.last
            width: 2
            height: parent.height - 2
            y: 1
            x: segment.first ? parent.width / 2 - 1 : parent.width / 2 - 1
            color: parent.color
        }
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 4

            Icon {
                name: segment.checked ? "check" : segment.symbol
                size: 18
                color: segment.checked ? Colors.onSecondaryContainer : Colors.onSurface
            }
            Label {
                text: segment.label
                textFormat: Text.PlainText
                color: segment.checked ? Colors.onSecondaryContainer : Colors.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
