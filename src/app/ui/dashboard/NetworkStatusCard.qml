import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// "Network Status": the core's four counters, and the speed of the last minute.
CardFrame {
    title: L10n.networkStatus
    symbol: "leaderboard"

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15

            StatusCell {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                objectName: "uploadCell"
                symbol: "arrow_upward"
                label: L10n.upload
                value: GlobalProvider.uploadTotal
                isBytes: true
            }
            StatusCell {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                objectName: "downloadCell"
                symbol: "arrow_downward"
                label: L10n.download
                value: GlobalProvider.downloadTotal
                isBytes: true
            }
            StatusCell {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                objectName: "memoryCell"
                symbol: "memory"
                label: L10n.memoryLabel
                value: GlobalProvider.memory
                isBytes: true
            }
            StatusCell {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                objectName: "linksCell"
                symbol: "link"
                label: L10n.links
                value: GlobalProvider.connections
                isBytes: false
            }
        }
        SpeedGraph {
            objectName: "speedGraph"
            visible: GlobalProvider.coreStatus === Ardo.CoreStatus.running
            history: SpeedHistory
            uploadColor: Colors.tertiary
            downloadColor: Colors.primary
            gridColor: Colors.outlineVariant
            implicitHeight: 60
            Layout.fillWidth: true
            Accessible.role: Accessible.Chart
            Accessible.name: L10n.speedGraph
            Accessible.description: L10n.upload + " " + Format.formatBytes(SpeedHistory.lastUpload) + "/s, "
                                    + L10n.download + " " + Format.formatBytes(SpeedHistory.lastDownload) + "/s"
        }
        // Which line is which, in the chosen language.
        Row {
            objectName: "speedLegend"
            visible: GlobalProvider.coreStatus === Ardo.CoreStatus.running
            spacing: 16
            Accessible.ignored: true // the graph's own description says it

            Repeater {
                model: [
                    { "label": L10n.upload, "colour": Colors.tertiary },
                    { "label": L10n.download, "colour": Colors.primary }
                ]

                Row {
                    id: entry
                    required property var modelData
                    spacing: 6

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 3
                        radius: 1
                        color: entry.modelData.colour
                    }
                    Label {
                        text: entry.modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Colors.onSurfaceVariant
                    }
                }
            }
        }
    }
}
