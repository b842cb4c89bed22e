import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// "Info": this machine's description and the node in use.
CardFrame {
    title: L10n.infoTitle
    symbol: "info_outline"

    ColumnLayout {
        width: parent.width
        spacing: 20

        RowLayout {
            spacing: 5
            Layout.fillWidth: true

            Icon {
                name: "badge"
                size: 20
                color: Colors.onSurfaceVariant
            }
            Label {
                text: L10n.device
                textFormat: Text.PlainText
                font.pointSize: 11.5
            }
            Label {
                objectName: "deviceInfo"
                text: GlobalProvider.userAPI.deviceInfo
                textFormat: Text.PlainText
                font.pointSize: 11.5
                color: Colors.onSurfaceVariant
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        RowLayout {
            spacing: 5
            Layout.fillWidth: true

            Icon {
                name: "signal_cellular_alt"
                size: 20
                color: Colors.onSurfaceVariant
            }
            Label {
                text: L10n.remoteServer
                textFormat: Text.PlainText
                font.pointSize: 11.5
            }
            // Right-aligned, cut with an ellipsis when it does not fit.
            Item {
                visible: GlobalProvider.coreStatus === Ardo.CoreStatus.running
                implicitHeight: remoteNode.implicitHeight
                Layout.fillWidth: true

                EmojiText {
                    id: remoteNode
                    objectName: "remoteNode"
                    anchors.right: parent.right
                    width: Math.min(implicitWidth, parent.width)
                    source: GlobalProvider.selectedNodeName === "" ? ""
                            : Format.remoteNodeText(GlobalProvider.selectedNodeName, GlobalProvider.selectedNodeNow, L10n.autoSelect)
                    color: Colors.onSurfaceVariant
                }
            }
            Item {
                visible: GlobalProvider.coreStatus !== Ardo.CoreStatus.running
                Layout.fillWidth: true
            }
            Icon {
                visible: GlobalProvider.coreStatus !== Ardo.CoreStatus.running
                name: "warning"
                size: 18
                color: Colors.grey
            }
            Label {
                objectName: "remoteStopped"
                visible: GlobalProvider.coreStatus !== Ardo.CoreStatus.running
                text: L10n.stopped
                textFormat: Text.PlainText
                color: Colors.grey
            }
        }
    }
}
