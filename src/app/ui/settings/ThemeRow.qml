import QtQuick
import ArdoVPN.App

// "Theme": light or dark.
SettingRow {
    objectName: "themeRow"
    symbol: "palette"
    title: L10n.theme
    hoverEnabled: false

    ChoiceBox {
        objectName: "themeBox"
        model: ["light", "dark"]
        currentIndex: GlobalProvider.useDarkMode ? 1 : 0
        implicitWidth: 160
        Accessible.name: L10n.theme
        onActivated: index => GlobalProvider.useDarkMode = index === 1
    }
}
