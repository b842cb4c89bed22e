import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One navigation destination: its symbol, and its label beside it (rail), under it
// (bar) or as a hover tip (collapsed rail). Named by its label in every form; a tab
// to screen readers. Its selection follows the store, not its own clicks.
TabButton {
    id: destination

    required property int screen
    property bool showLabel: true
    property bool vertical: false
    readonly property bool selected: GlobalProvider.screenIndex === screen
    readonly property string label: {
        switch (screen) {
        case Ardo.ScreenId.profiles:
            return L10n.navProfiles;
        case Ardo.ScreenId.settings:
            return L10n.navSettings;
        case Ardo.ScreenId.nodes:
            return L10n.navNodes;
        case Ardo.ScreenId.connections:
            return L10n.navConnections;
        default:
            return L10n.navHome;
        }
    }
    readonly property string symbol: Format.destinationSymbol(screen, selected)

    objectName: "destination" + screen
    text: label
    checkable: false
    checked: selected
    width: implicitWidth
    hoverEnabled: true
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.onPressAction: clicked()
    ToolTip.visible: hovered && !showLabel
    ToolTip.text: label
    ToolTip.delay: 500
    onClicked: GlobalProvider.screenIndex = screen

    background: Rectangle {
        radius: 16
        color: destination.selected ? Colors.secondaryContainer
                                    : destination.hovered ? Colors.surfaceContainerHigh : "transparent"
    }

    contentItem: GridLayout {
        flow: destination.vertical ? GridLayout.TopToBottom : GridLayout.LeftToRight
        columnSpacing: 12
        rowSpacing: 2

        Icon {
            name: destination.symbol
            color: destination.selected ? Colors.onSecondaryContainer : Colors.onSurfaceVariant
            Layout.alignment: Qt.AlignCenter
            Layout.leftMargin: destination.showLabel && !destination.vertical ? 8 : 0
        }
        Label {
            visible: destination.showLabel
            text: destination.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: destination.selected ? Colors.onSecondaryContainer : Colors.onSurfaceVariant
            font.pixelSize: destination.vertical ? 12 : 14
            Layout.alignment: destination.vertical ? Qt.AlignHCenter : Qt.AlignVCenter
            Layout.fillWidth: !destination.vertical
        }
    }
}
