import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// "User ID" with a copy button.
SettingRow {
    objectName: "userIdRow"
    symbol: "person_outline"
    title: L10n.userIdLabel
    hoverEnabled: false
    Accessible.role: Accessible.StaticText
    Accessible.description: GlobalProvider.userAPI.userId

    Label {
        text: GlobalProvider.userAPI.userId
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Colors.onSurfaceVariant
        Layout.preferredWidth: 100
    }
    ToolButton {
        objectName: "copyUserIdButton"
        // The hover tip is the same in every language; the spoken name is the interface's.
        Accessible.name: L10n.copyUserId
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
        ToolTip.visible: hovered
        ToolTip.text: L10n.copyUserIdTip
        onClicked: {
            Clipboard.setText(GlobalProvider.userAPI.userId);
            NoticeService.show(L10n.userIdCopied);
        }
        contentItem: Icon {
            name: "content_copy"
            color: Colors.onSurfaceVariant
        }
    }
}
