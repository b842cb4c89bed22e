import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// One segment of the mode selector: a symbol and a label in a 60-unit box, filled when
// it is the chosen one. Its checked state follows the store, not clicks; screen
// readers see a radio button. The selector draws the outline around all segments.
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

    // The fill follows the outline's rounded ends on the outer side only.
    background: Item {
        readonly property color fill: segment.checked ? Colors.secondaryContainer
                                                      : segment.hovered ? Colors.surfaceContainerHigh : "transparent"
        Rectangle {
            anchors.fill: parent
            radius: segment.first || segment.last ? height / 2 : 0
            color: parent.fill
        }
        Rectangle {
            visible: segment.first || segment.last
            width: parent.width / 2
            height: parent.height
            x: segment.first ? parent.width / 2 : 0
            color: parent.fill
        }
        Rectangle {
            visible: !segment.last
            width: 1
            height: parent.height
            anchors.right: parent.right
            color: Colors.outline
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
