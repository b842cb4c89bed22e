pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One live connection: where it goes and through which node, the rule that chose
// it, its network, traffic and age, and a Close control. Named for screen readers by
// its destination and node.
ItemDelegate {
    id: row

    required property string connectionId
    required property string destination
    required property string node
    required property string chain
    required property string rule
    required property string network
    required property double upload
    required property double download
    required property double startMs
    property double nowMs: 0
    property bool selected: false

    signal picked

    objectName: "connection:" + destination
    highlighted: selected
    Accessible.role: Accessible.ListItem
    Accessible.name: destination + ", " + node
    Accessible.description: chain + ", " + rule + ", " + network
    onClicked: picked()

    background: Rectangle {
        color: row.selected ? Colors.secondaryContainer : row.hovered ? Colors.surfaceContainerHigh : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Label {
                text: row.destination
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 15
                color: Colors.onSurface
                Layout.fillWidth: true
            }
            Label {
                text: row.chain + "  ·  " + row.rule + "  ·  " + row.network.toUpperCase()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Colors.onSurfaceVariant
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter

            Label {
                text: "↑ " + Format.formatBytes(row.upload) + "   ↓ " + Format.formatBytes(row.download)
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Colors.onSurfaceVariant
                Layout.alignment: Qt.AlignRight
            }
            Label {
                text: row.startMs > 0 && row.nowMs >= row.startMs ? Format.formatTime(Math.floor((row.nowMs - row.startMs) / 1000)) : "-"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Colors.onSurfaceVariant
                Layout.alignment: Qt.AlignRight
            }
        }
        ToolButton {
            objectName: "close:" + row.destination
            Accessible.name: L10n.closeConnection
            Accessible.description: row.destination
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            ToolTip.visible: hovered
            ToolTip.text: L10n.closeConnection
            onClicked: ConnectionsBackend.closeConnection(row.connectionId)
            contentItem: Icon {
                name: "close"
                size: 20
                color: Colors.onSurfaceVariant
            }
        }
    }
}
