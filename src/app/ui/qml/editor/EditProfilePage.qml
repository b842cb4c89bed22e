import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The profile editor, pushed over the shell while ProfileEditor is open.
Page {
    objectName: "editProfilePage"
    title: ProfileEditor.adding ? L10n.addConfig : L10n.editConfig
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: ProfileEditor.adding ? L10n.addConfig : L10n.editConfig
    }
}
