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
        // While shopping the shop takes the Profiles page's place. Plain comparisons:
        // Qt 6.4's compiled bindings pick nothing from an array of components.
        sourceComponent: {
            switch (GlobalProvider.screenIndex) {
            case Ardo.ScreenId.profiles:
                return GlobalProvider.isShopping ? shop : profiles;
            case Ardo.ScreenId.settings:
                return LogsBackend.open ? logs : settings;
            case Ardo.ScreenId.nodes:
                return nodes;
            case Ardo.ScreenId.connections:
                return connections;
            default:
                return dashboard;
            }
        }
    }

    Component {
        id: dashboard
        DashboardPage {}
    }
    Component {
        id: profiles
        ProfilesPage {}
    }
    Component {
        id: shop
        SubscriptionPage {}
    }
    Component {
        id: settings
        SettingsPage {}
    }
    Component {
        id: logs
        LogsPage {}
    }
    Component {
        id: nodes
        NodesPage {}
    }
    Component {
        id: connections
        ConnectionsPage {}
    }
}
