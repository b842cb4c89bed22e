import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// Lies over the form while a save downloads: the form shows through and takes no input.
Rectangle {
    objectName: "savingCover"
    color: Qt.rgba(Colors.surface.r, Colors.surface.g, Colors.surface.b, 0.6)
    visible: ProfileEditor.saving

    // Swallows presses and wheel turns meant for the form beneath.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
        Accessible.name: L10n.loading
    }
}
