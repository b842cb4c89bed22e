import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The shop: shown in place of the Profiles page while GlobalProvider.isShopping.
Page {
    objectName: "subscriptionPage"
    title: L10n.chooseSubscription
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: L10n.chooseSubscription
    }
}
