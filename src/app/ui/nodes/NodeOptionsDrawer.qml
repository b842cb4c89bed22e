import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The Nodes page's drawer: hide unmeasured nodes, sort by latency.
Drawer {
    edge: Qt.RightEdge
    width: 280
    height: parent ? parent.height : 0

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 20

        CheckBox {
            objectName: "hideTimeoutBox"
            text: L10n.hideTimeout
            checked: GlobalProvider.filterTimeout
            onToggled: GlobalProvider.filterTimeout = checked
            Accessible.name: text
            Accessible.onPressAction: {
                toggle();
                toggled();
            }
            Layout.fillWidth: true
        }
        CheckBox {
            objectName: "sortByDelayBox"
            text: L10n.sortByDelay
            checked: GlobalProvider.sortNodesByDelay
            onToggled: GlobalProvider.sortNodesByDelay = checked
            Accessible.name: text
            Accessible.onPressAction: {
                toggle();
                toggled();
            }
            Layout.fillWidth: true
        }
    }
}
