import QtQuick
import ArdoVPN.App

// The remaining share of a plan's traffic: a rounded bar with an outline, in the
// primary colour on the card in use and faded on the others.
Item {
    id: bar

    property real value
    property bool active
    readonly property real shown: Math.max(0, Math.min(1, isNaN(value) ? 0 : value))
    readonly property color tint: active ? Colors.primary
                                         : Qt.rgba(Colors.primary.r, Colors.primary.g, Colors.primary.b, 0.3)

    implicitHeight: 9
    implicitWidth: 60
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Colors.surfaceVariant
    }
    Rectangle {
        objectName: "usageFill"
        width: bar.width * bar.shown
        height: parent.height
        radius: height / 2
        color: bar.tint
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1.5
        border.color: bar.tint
    }
}
