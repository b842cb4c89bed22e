import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// "UI Version": this version, and the announced one with an update button when they
// differ.
SettingRow {
    id: row

    signal updateRequested

    readonly property string announced: GlobalProvider.userAPI.currentVersion
    readonly property bool offered: Format.updateOffered(GlobalProvider.version, announced)

    objectName: "versionRow"
    symbol: "info_outline"
    title: L10n.uiVersion
    hoverEnabled: false
    Accessible.role: Accessible.StaticText
    Accessible.description: versionLabel.text

    Label {
        id: versionLabel
        objectName: "versionText"
        text: Format.versionText(GlobalProvider.version, row.announced)
        textFormat: Text.PlainText
        color: Colors.onSurfaceVariant
    }
    ToolButton {
        objectName: "updateButton"
        visible: row.offered && !row.busy
        // The hover tip is the same in every language; the spoken name is the interface's.
        Accessible.name: L10n.updateName
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
        ToolTip.visible: hovered
        ToolTip.text: L10n.updateTip
        onClicked: row.updateRequested()
        contentItem: Icon {
            name: "system_update"
            color: Colors.primary
        }
    }
}
