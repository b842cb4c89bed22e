import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The profiles in the user's order. A fuller page with cards, the editor and the shop
// comes later; this one lists the names so the destination is not empty.
Page {
    objectName: "profilesPage"
    // A screen reader names the page by its title.
    title: L10n.allProfiles
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: L10n.allProfiles
    }

    ListView {
        anchors.fill: parent
        anchors.margins: 10
        visible: count > 0
        model: GlobalProvider.allProfile
        spacing: 8
        delegate: ItemDelegate {
            required property string name
            width: ListView.view.width
            text: name
            Accessible.name: name
        }
    }
    EmptyPanel {
        anchors.centerIn: parent
        visible: GlobalProvider.allProfile.count === 0
        symbol: "south"
        title: L10n.noProfiles
        text: L10n.pleaseAddProfile
    }
}
