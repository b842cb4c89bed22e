import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// A moon while the theme is light, a sun while it is dark; asks for the opposite.
ToolButton {
    id: button

    objectName: "brightnessButton"
    // The hover tip is the same in every language; the spoken name is the interface's.
    Accessible.name: L10n.brightnessName
    Accessible.role: Accessible.Button
    Accessible.onPressAction: clicked()
    ToolTip.visible: hovered
    ToolTip.text: L10n.toggleBrightness
    ToolTip.delay: 500
    onClicked: GlobalProvider.useDarkMode = !GlobalProvider.useDarkMode

    contentItem: Icon {
        name: GlobalProvider.useDarkMode ? "light_mode" : "dark_mode"
        color: Colors.onSurfaceVariant
    }
}
