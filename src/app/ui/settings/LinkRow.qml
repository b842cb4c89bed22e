import QtQuick
import ArdoVPN.App

// A row that opens one of the vendor's pages.
SettingRow {
    Accessible.role: Accessible.Link
    Accessible.onPressAction: clicked()
}
