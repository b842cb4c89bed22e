import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// Home: the connect control, what this machine is and which node it uses, the
// routing mode, and the traffic counters.
Page {
    id: page

    objectName: "dashboardPage"
    // A screen reader names the page by its title.
    title: L10n.dashboardTitle
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: L10n.dashboardTitle
    }

    Flickable {
        id: body
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        contentHeight: sections.implicitHeight + 10 + 35 + 60
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: sections
            y: 10
            width: parent.width
            spacing: 24

            InfoCard {
                Layout.alignment: Qt.AlignHCenter
            }
            RouterCard {
                Layout.alignment: Qt.AlignHCenter
            }
            NetworkStatusCard {
                Layout.alignment: Qt.AlignHCenter
            }
        }
    }

    ConnectButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }
}
