pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The node cards, columns by width class; rows of 70 with 10 between, and 80 free
// below the last row for the Test button.
GridView {
    id: grid

    readonly property int columns: Format.breakPoint(width, 2, 3, 4, 5, 6)

    objectName: "nodeGrid"
    clip: true
    leftMargin: 10
    rightMargin: 0
    topMargin: 10
    cellWidth: (width - 10) / columns
    cellHeight: 80
    boundsBehavior: Flickable.StopAtBounds
    model: NodesBackend.nodes
    footer: Item {
        height: 80
    }
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List

    delegate: Item {
        required property string name
        required property string type
        required property string now
        required property int delay
        required property bool isTesting

        width: grid.cellWidth
        height: grid.cellHeight

        ProxyItem {
            anchors.fill: parent
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            name: parent.name
            type: parent.type
            now: parent.now
            delay: parent.delay
            isTesting: parent.isTesting
        }
    }
}
