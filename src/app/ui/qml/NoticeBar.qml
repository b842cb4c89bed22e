import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ArdoVPN.App

// The one notice area: error and warning notices stay until closed, plain ones close
// themselves (the service runs the timer).
Pane {
    id: bar

    visible: NoticeService.visible
    width: Math.min(implicitWidth, parent ? parent.width - 24 : implicitWidth)
    Material.elevation: 6
    Material.background: NoticeService.kind === NoticeService.Error ? Material.color(Material.Red, Material.Shade100)
                                                                      : Material.color(Material.Blue, Material.Shade100)

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            Layout.fillWidth: true
            text: NoticeService.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "black"
        }
        ToolButton {
            visible: NoticeService.closable
            text: "\u2715"
            onClicked: NoticeService.dismiss()
        }
    }
}
