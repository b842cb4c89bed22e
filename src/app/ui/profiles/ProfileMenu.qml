import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The operations of a paid profile's card.
Menu {
    id: menu

    property string profileId

    signal deleteRequested

    objectName: "profileMenu"

    MenuItem {
        objectName: "menuUpdate"
        text: L10n.update
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onTriggered: ProfilesBackend.refreshProfile(menu.profileId)
    }
    MenuItem {
        objectName: "menuEdit"
        text: L10n.edit
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onTriggered: ProfileEditor.openEdit(menu.profileId)
    }
    MenuItem {
        objectName: "menuDelete"
        text: L10n.delete
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onTriggered: menu.deleteRequested()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menuShare"
        text: L10n.share
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onTriggered: ProfilesBackend.shareProfile(menu.profileId)
    }
}
