import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// "Core Settings", collapsed at first: cache, IPv6, HTTP, Tun, Tun Mode, DNS routing.
ColumnLayout {
    id: group

    property bool expanded: false

    spacing: 0

    SettingRow {
        objectName: "coreSettingsHeader"
        symbol: "attractions"
        title: L10n.coreSettings
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
        onClicked: group.expanded = !group.expanded

        Icon {
            name: group.expanded ? "expand_less" : "expand_more"
            color: Colors.onSurfaceVariant
        }
    }

    ColumnLayout {
        visible: group.expanded
        spacing: 0
        Layout.fillWidth: true
        Layout.leftMargin: 16

        SettingRow {
            id: cacheRow
            objectName: "cacheRow"
            symbol: "cleaning_services"
            // The size as of this row's last redraw.
            property double size: SettingsBackend.cacheSize()
            title: L10n.cache + "(" + Format.formatBytes(size) + ")"
            hoverEnabled: false

            Button {
                objectName: "cleanButton"
                text: L10n.cleanCache
                highlighted: true
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: {
                    SettingsBackend.cleanCache();
                    cacheRow.size = SettingsBackend.cacheSize();
                }
            }
        }
        SettingRow {
            objectName: "ipv6Row"
            symbol: "signal_cellular_alt"
            title: "IPv6"
            hoverEnabled: false

            Switch {
                id: ipv6Switch
                objectName: "ipv6Switch"
                checked: GlobalProvider.proxyIpv6
                Accessible.name: "IPv6"
                Accessible.onPressAction: {
                    toggle();
                    toggled();
                }
                Layout.preferredWidth: 100
                onToggled: {
                    if (checked) {
                        // Nothing changes until the dialog is confirmed.
                        checked = Qt.binding(() => GlobalProvider.proxyIpv6);
                        ipv6Dialog.open();
                    } else {
                        GlobalProvider.proxyIpv6 = false;
                        checked = Qt.binding(() => GlobalProvider.proxyIpv6);
                    }
                }
            }
        }
        SettingRow {
            objectName: "httpRow"
            symbol: "http"
            title: "HTTP"
            hoverEnabled: false

            Switch {
                objectName: "httpSwitch"
                checked: GlobalProvider.enabledMixed
                Accessible.name: "HTTP"
                Accessible.onPressAction: {
                    toggle();
                    toggled();
                }
                Layout.preferredWidth: 100
                onToggled: GlobalProvider.enabledMixed = checked
            }
        }
        SettingRow {
            objectName: "tunRow"
            symbol: "flip"
            title: "Tun"
            hoverEnabled: false

            Switch {
                objectName: "tunSwitch"
                checked: GlobalProvider.enabledTun
                Accessible.name: "Tun"
                Accessible.onPressAction: {
                    toggle();
                    toggled();
                }
                Layout.preferredWidth: 100
                onToggled: GlobalProvider.enabledTun = checked
            }
        }
        SettingRow {
            objectName: "tunModeRow"
            visible: GlobalProvider.enabledTun
            symbol: "rule"
            title: L10n.tunMode
            hoverEnabled: false

            ComboBox {
                objectName: "tunModeBox"
                model: ["real-ip", "fake-ip"]
                currentIndex: GlobalProvider.tunMode === "fake-ip" ? 1 : 0
                implicitWidth: 160
                Accessible.name: L10n.tunMode
                onActivated: index => GlobalProvider.tunMode = model[index]
            }
        }
        SettingRow {
            objectName: "ipRouteRow"
            symbol: "call_made"
            title: L10n.useIpRoute
            hoverEnabled: false

            ComboBox {
                objectName: "ipRouteBox"
                // "none" is not offered.
                model: [
                    { "text": L10n.useLocalDns, "route": Ardo.IPRoute.localDNS },
                    { "text": L10n.useRemoteDns, "route": Ardo.IPRoute.remoteDNS }
                ]
                textRole: "text"
                valueRole: "route"
                currentIndex: indexOfValue(GlobalProvider.ipRoute)
                implicitWidth: 240
                Accessible.name: L10n.useIpRoute
                onActivated: GlobalProvider.ipRoute = currentValue
            }
        }
    }

    Ipv6Dialog {
        id: ipv6Dialog
    }
}
