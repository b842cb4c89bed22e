import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// Every profile as a card: choose the one to connect with, add, edit, refresh, share
// and delete profiles, and open the plan shop.
Page {
    id: page

    // Scrolls to a just-bought plan once, after the grid has laid it out.
    function reveal() {
        const index = ProfilesBackend.takeProfileToReveal();
        if (index >= 0)
            grid.revealIndex(index);
    }

    objectName: "profilesPage"
    // A screen reader names the page by its title.
    title: L10n.allProfiles
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: L10n.allProfiles

        ToolButton {
            objectName: "addProfileButton"
            Accessible.name: L10n.add
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            ToolTip.visible: hovered
            ToolTip.text: L10n.add
            onClicked: ProfileEditor.openNew()
            contentItem: Icon {
                name: "add"
                color: Colors.onSurfaceVariant
            }
        }
    }

    ProfileGrid {
        id: grid
        anchors.fill: parent
        visible: ProfilesBackend.profiles.count > 0
        onDeleteRequested: (profileId, name, payment) => deleteDialog.ask(profileId, name, payment)
    }

    // Over the grid while a profile is being connected or loaded.
    BusyCover {
        objectName: "profilesCover"
        anchors.fill: grid
        visible: grid.visible && GlobalProvider.isLoadingProfile
    }

    EmptyPanel {
        objectName: "profilesEmpty"
        anchors.centerIn: parent
        visible: ProfilesBackend.profiles.count === 0
        symbol: "inbox"
        title: L10n.noProfiles
        text: L10n.pleaseAddProfile
    }

    ShopButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }

    DeleteProfileDialog {
        id: deleteDialog
    }

    // Ages and expiry move on with the clock.
    Timer {
        interval: 30000
        running: true
        repeat: true
        onTriggered: ProfilesBackend.profiles.refreshTexts()
    }

    // The request comes before the list has the profile; the grid lays it out first.
    Timer {
        id: revealLater
        interval: 0
        onTriggered: page.reveal()
    }
    Connections {
        target: GlobalProvider
        function onProfileToRevealChanged() {
            revealLater.restart();
        }
    }
    Component.onCompleted: revealLater.restart()
}
