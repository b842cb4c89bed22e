#include "ui/shell/tray.h"

#include "l10n/app_localizations.h"
#include "l10n/l10n_qml.h"
#include "state/global_provider.h"
#include "ui/format/display_rules.h"
#include "ui/shell/window_controller.h"

#include <QApplication>

namespace ardo {

Tray::Tray(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_store(store) {}

void Tray::setup() {
    if (m_show)
        return;
    m_icon.setIcon(QIcon(QStringLiteral(":/ArdoVPN/assets/tray_icon.png")));
    m_show = m_menu.addAction(QString());
    m_menu.addSeparator()->setEnabled(false);
    m_exit = m_menu.addAction(QString());
    connect(m_show, &QAction::triggered, WindowController::instance(), &WindowController::showWindow);
    connect(m_exit, &QAction::triggered, this, [this] { destopQuit(); });
    // The context menu is handed to the tray: a status-notifier host (KDE, GNOME's
    // extensions, any Wayland session) draws it from its D-Bus export, where a menu
    // popped up by the program itself does not open. A left press pops it too, except
    // under Wayland, which refuses a menu without a parent window: there it shows the
    // window, from which everything the menu offers is reachable.
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            WindowController::instance()->showWindow();
        else
            m_menu.popup(QCursor::pos());
    });
    connect(L10n::instance(), &L10n::languageChanged, this, &Tray::retranslate);
    if (m_store) {
        connect(m_store, &GlobalProvider::coreStatusChanged, this, &Tray::updateToolTip);
        connect(m_store, &GlobalProvider::selectedNodeChanged, this, &Tray::updateToolTip);
    }
    retranslate();
    m_icon.show();
}

QCoro::Task<> Tray::destopQuit() {
    if (m_exit)
        m_exit->setEnabled(false); // one quit at a time
    if (m_store) {
        const auto stopped = co_await m_store->quit();
        Q_UNUSED(stopped);
    }
    m_icon.hide();
    QApplication::exit(0);
}

void Tray::retranslate() {
    m_show->setText(appLocalizations().trayShow());
    m_exit->setText(appLocalizations().trayExit());
    updateToolTip();
}

void Tray::updateToolTip() {
    const AppLocalizations &l = appLocalizations();
    const bool running = m_store && m_store->coreStatus() == CoreStatus::running;
    const QString node =
        running && !m_store->selectedNodeName().isEmpty()
            ? display::remoteNodeText(m_store->selectedNodeName(), m_store->selectedNodeNow(), l.autoSelect())
            : QString();
    m_icon.setToolTip(
        display::trayToolTip(running, l.appTitle(), running ? l.connected() : l.stopped(), node));
}

} // namespace ardo
