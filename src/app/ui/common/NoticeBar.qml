import QtQuick
import ArdoVPN.App

// The one notice area. Errors and warnings sit at the top trailing edge and stay until
// closed; plain notices sit top centre and close themselves (the service runs the
// timer). Most starts show no notice, so the notice itself (a raised pane with its
// buttons) is made when the first one shows and kept from then on.
Item {
    id: bar

    readonly property bool trailing: NoticeService.kind !== NoticeService.Plain
    // Set when the first notice shows; the pane is kept from then on, so a later notice
    // does not wait for it again.
    property bool shown: false

    objectName: "noticeBar"
    visible: NoticeService.visible
    implicitWidth: pane.implicitWidth
    implicitHeight: pane.implicitHeight
    width: Math.min(implicitWidth, parent ? parent.width - 24 : implicitWidth)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: NoticeService.text
    Component.onCompleted: shown = visible
    onVisibleChanged: if (visible)
        shown = true

    Loader {
        id: pane
        anchors.fill: parent
        active: bar.shown
        source: "NoticePane.qml"
    }
}
