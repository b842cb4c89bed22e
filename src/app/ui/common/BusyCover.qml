import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// Lies over something that is busy: it shows through, dimmed, with a spinner, and takes
// the presses meant for it (a second refresh or a delete must not start under it).
// Wheel turns pass, so a covered list can still be scrolled.
Rectangle {
    id: cover

    property real shade: 0.5

    color: Qt.rgba(Colors.surface.r, Colors.surface.g, Colors.surface.b, shade)

    MouseArea {
        anchors.fill: parent
        enabled: cover.visible
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: cover.visible
        Accessible.ignored: true
    }
}
