import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The nodes of the running core as a grid of cards: tap to switch, tap a figure to
// test that node, "Test" to test them all; the drawer filters and sorts.
Page {
    id: page

    // True while a test of all nodes started here runs; blocks a second start.
    property bool isBusy: false
    readonly property bool empty: NodesBackend.nodes.count === 0 || GlobalProvider.coreStatus === Ardo.CoreStatus.stopped

    objectName: "nodesPage"
    // A screen reader names the page by its title.
    title: L10n.allNodesTitle
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: L10n.allNodesTitle + "  " + GlobalProvider.allNodesCount + "(" + NodesBackend.nodes.count + ")"

        ToolButton {
            objectName: "nodeOptionsButton"
            Accessible.name: L10n.nodeOptions
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            ToolTip.visible: hovered
            ToolTip.text: L10n.nodeOptions
            onClicked: drawer.open()
            contentItem: Icon {
                name: "menu"
                color: Colors.onSurfaceVariant
            }
        }
    }

    NodeGrid {
        anchors.fill: parent
        visible: !page.empty
    }

    EmptyPanel {
        anchors.centerIn: parent
        visible: page.empty
        symbol: "south"
        title: L10n.noNodes
        text: L10n.addOrEnableConfig
    }

    TestAllButton {
        visible: NodesBackend.nodes.count > 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        onClicked: {
            if (page.isBusy)
                return;
            page.isBusy = true;
            NodesBackend.testAllNodes().then(() => page.isBusy = false);
        }
    }

    NodeOptionsDrawer {
        id: drawer
    }
}
