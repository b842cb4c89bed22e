pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The live connections of the running core, newest first or by traffic, with a filter
// field; each row can be closed, and "Close All" closes every one after a question.
// Rows are kept only while this page exists.
Page {
    id: page

    readonly property ConnectionListModel rows: ConnectionsBackend.connections
    // By id, so that the selection follows its connection when the traffic order moves it.
    property string selectedId: ""

    objectName: "connectionsPage"
    title: L10n.navConnections
    background: Rectangle {
        color: Colors.surface
    }
    Component.onCompleted: ConnectionsBackend.active = true
    Component.onDestruction: ConnectionsBackend.active = false

    header: PageHeader {
        title: L10n.navConnections + "  " + page.rows.count

        ToolButton {
            objectName: "sortButton"
            readonly property string label: ConnectionsBackend.sortByTraffic ? L10n.sortByNewest : L10n.sortByTraffic
            Accessible.name: label
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            ToolTip.visible: hovered
            ToolTip.text: label
            onClicked: ConnectionsBackend.sortByTraffic = !ConnectionsBackend.sortByTraffic
            contentItem: Icon {
                name: ConnectionsBackend.sortByTraffic ? "schedule" : "sort"
                color: Colors.onSurfaceVariant
            }
        }
        ToolButton {
            objectName: "closeAllButton"
            enabled: page.rows.count > 0
            Accessible.name: L10n.closeAllConnections
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            ToolTip.visible: hovered
            ToolTip.text: L10n.closeAllConnections
            onClicked: closeAllDialog.open()
            contentItem: Icon {
                name: "delete_sweep"
                color: enabled ? Colors.onSurfaceVariant : Colors.outline
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            objectName: "connectionFilter"
            placeholderText: L10n.filterConnections
            text: ConnectionsBackend.filterText
            selectByMouse: true
            Accessible.name: L10n.filterConnections
            Accessible.role: Accessible.EditableText
            onTextEdited: ConnectionsBackend.filterText = text
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "connectionList"
                anchors.fill: parent
                visible: page.rows.count > 0
                clip: true
                model: page.rows
                boundsBehavior: Flickable.StopAtBounds
                // Thousands of rows change every second: only the rows in sight are kept
                // up to date.
                cacheBuffer: 0
                Accessible.role: Accessible.List
                Accessible.name: L10n.navConnections
                ScrollBar.vertical: ScrollBar {}

                delegate: ConnectionItem {
                    id: item
                    width: ListView.view.width
                    nowMs: ConnectionsBackend.nowMs
                    selected: item.connectionId === page.selectedId
                    onPicked: page.selectedId = item.connectionId
                }
            }

            EmptyPanel {
                anchors.centerIn: parent
                visible: page.rows.count === 0
                symbol: "swap_vert"
                title: L10n.noConnections
                text: L10n.connectionsHint
            }
        }
    }

    CloseAllDialog {
        id: closeAllDialog
    }
}
