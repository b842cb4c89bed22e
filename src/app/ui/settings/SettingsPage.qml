import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// Version, user id, the vendor's pages, language, theme and the core settings. Every
// setting is saved at once; core settings apply at the next connect.
Page {
    id: page

    property bool isUpdating: false
    property bool isOpeningWebsite: false
    property bool isContacting: false

    objectName: "settingsPage"
    // A screen reader names the page by its title.
    title: L10n.appSettings
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: L10n.appSettings
    }

    Flickable {
        anchors.fill: parent
        contentHeight: rows.implicitHeight + 30
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: rows
            x: 15
            y: 15
            width: parent.width - 30
            spacing: 0

            VersionRow {
                busy: page.isUpdating
                onUpdateRequested: {
                    page.isUpdating = true;
                    GlobalProvider.userAPI.openUpdatePage().then(() => page.isUpdating = false);
                }
            }
            UserIdRow {}
            LinkRow {
                objectName: "websiteRow"
                symbol: "launch"
                title: L10n.openOfficialWebsite
                busy: page.isOpeningWebsite
                onClicked: {
                    if (page.isOpeningWebsite)
                        return;
                    page.isOpeningWebsite = true;
                    GlobalProvider.userAPI.openOfficialWebsite().then(() => page.isOpeningWebsite = false);
                }
            }
            LinkRow {
                objectName: "privacyRow"
                symbol: "privacy_tip"
                title: L10n.privacyPolicy
                onClicked: GlobalProvider.userAPI.openPrivacyPage()
            }
            LinkRow {
                objectName: "contactRow"
                symbol: "contact_support"
                title: L10n.contactUs
                busy: page.isContacting
                onClicked: {
                    if (page.isContacting)
                        return;
                    page.isContacting = true;
                    GlobalProvider.userAPI.openContactPage().then(() => page.isContacting = false);
                }
            }
            MenuSeparator {
                Layout.fillWidth: true
            }
            LanguageRow {}
            ThemeRow {}
            CoreSettingsGroup {
                Layout.fillWidth: true
            }
            SettingRow {
                objectName: "startAtLoginRow"
                symbol: "power_settings_new"
                title: L10n.startAtLogin
                hoverEnabled: false

                Switch {
                    objectName: "startAtLoginSwitch"
                    checked: SettingsBackend.startAtLogin
                    Accessible.name: L10n.startAtLogin
                    Accessible.onPressAction: {
                        toggle();
                        toggled();
                    }
                    Layout.preferredWidth: 100
                    onToggled: SettingsBackend.startAtLogin = checked
                }
            }
            // Without a tray, the tray's Exit has to be reachable from the window.
            SettingRow {
                objectName: "exitRow"
                visible: !WindowController.trayAvailable
                symbol: "exit_to_app"
                title: L10n.trayExit
                Accessible.onPressAction: clicked()
                onClicked: WindowController.quit()
            }
            SettingRow {
                objectName: "logsRow"
                symbol: "description"
                title: L10n.logs
                Accessible.onPressAction: clicked()
                onClicked: LogsBackend.open = true
            }
        }
    }
}
