import QtQuick
import ArdoVPN.App

// The page of the current screen index. Only the shown page exists: the others are
// created when chosen and released when left, and no page exists while the window
// is hidden to the tray.
Item {
    Loader {
        id: loader
        objectName: "pageLoader"
        anchors.fill: parent
        active: Window.visibility !== Window.Hidden
        // While shopping the shop takes the Profiles page's place. Pages are named by
        // file, not declared here as components: a declared component's type, and all
        // that it uses, would be compiled with the window before its first frame.
        source: {
            switch (GlobalProvider.screenIndex) {
            case Ardo.ScreenId.profiles:
                return GlobalProvider.isShopping ? "SubscriptionPage.qml" : "ProfilesPage.qml";
            case Ardo.ScreenId.settings:
                return LogsBackend.open ? "LogsPage.qml" : "SettingsPage.qml";
            case Ardo.ScreenId.nodes:
                return "NodesPage.qml";
            case Ardo.ScreenId.connections:
                return "ConnectionsPage.qml";
            default:
                return "DashboardPage.qml";
            }
        }
    }
}
