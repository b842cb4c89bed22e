import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// A node's latency: half the delay in its colour, a spinner while testing. A tap
// tests this node only and does not switch to it.
AbstractButton {
    id: box

    property string name
    property int delay
    property bool isTesting
    readonly property color figureColour: [Colors.delaySlow, Colors.delayMedium, Colors.delayFast,
                                           Colors.delayNone][Format.delayClass(delay)]

    objectName: "delay:" + name
    implicitWidth: Math.max(32, implicitContentWidth + 12)
    implicitHeight: 28
    hoverEnabled: true
    text: Format.delayText(delay)
    Accessible.role: Accessible.Button
    Accessible.name: isTesting ? L10n.loading : Format.delayName(delay)
    Accessible.onPressAction: clicked()
    onClicked: NodesBackend.testNode(name)

    background: Rectangle {
        radius: 6
        color: box.hovered ? Colors.surfaceContainerHigh : "transparent"
    }
    contentItem: Item {
        // The figure's width (the spinner is smaller).
        implicitWidth: children[1].implicitWidth
        BusyIndicator {
            visible: box.isTesting
            running: visible
            anchors.centerIn: parent
            implicitWidth: 15
            implicitHeight: 15
            padding: 0
            Accessible.ignored: true
        }
        Label {
            visible: !box.isTesting
            anchors.centerIn: parent
            text: Format.delayText(box.delay)
            textFormat: Text.PlainText
            color: box.figureColour
            font.weight: Font.Medium
        }
    }
}
