import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The extended rail's foot: a divider and "Theme" with a switch whose on position
// means light.
ColumnLayout {
    spacing: 4

    MenuSeparator {
        Layout.fillWidth: true
    }
    RowLayout {
        Layout.leftMargin: 20
        Layout.rightMargin: 12
        Layout.bottomMargin: 12

        Label {
            text: L10n.theme
            textFormat: Text.PlainText
            Layout.fillWidth: true
        }
        Switch {
            objectName: "themeSwitch"
            checked: !GlobalProvider.useDarkMode
            Accessible.name: L10n.theme
            Accessible.onPressAction: {
                toggle();
                toggled();
            }
            onToggled: GlobalProvider.useDarkMode = !checked
        }
    }
}
