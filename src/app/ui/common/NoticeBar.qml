import QtQuick
import ArdoVPN.App

// The one notice area. Errors and warnings sit at the top trailing edge and stay until
// closed; plain notices sit top centre and close themselves (the service runs the
// timer). Most starts show no notice, so the notice itself (a raised pane with its
// buttons) is made when the first one shows and kept from then on.
Item {
    id: bar

    readonly property bool trailing: NoticeService.kind !== NoticeService.Plain
    // The widest the notice may be: its parent's width less a margin on each side.
    property real maximumWidth: parent ? parent.width - 24 : 0

    objectName: "noticeBar"
    visible: NoticeService.visible
    implicitWidth: pane.implicitWidth
    implicitHeight: pane.implicitHeight
    width: Math.min(implicitWidth, maximumWidth)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: NoticeService.text

    Loader {
        id: pane
        anchors.fill: parent
        active: false
        source: "NoticePane.qml"
    }

    // Once made it stays: showing a later notice must not wait for it again.
    onVisibleChanged: {
        if (visible)
            pane.active = true;
    }
    Component.onCompleted: {
        if (visible)
            pane.active = true;
    }
}
