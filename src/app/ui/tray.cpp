/*
 * Builds the tray icon and its menu, and connects Show to the window controller and Exit to the
 * end of the event loop. The entries are made without text; retranslate fills them in, at setup
 * and again at each language change.
 */
#include "ui/tray.h"

#include "l10n/app_localizations.h"
#include "l10n/l10n_qml.h"
#include "ui/window_controller.h"

#include <QApplication>

namespace ardo {

void Tray::setup() {
    m_icon.setIcon(QIcon(QStringLiteral(":/ArdoVPN/assets/tray_icon.png")));
    m_show = m_menu.addAction(QString());
    m_menu.addSeparator()->setEnabled(false);
    m_exit = m_menu.addAction(QString());
    connect(m_show, &QAction::triggered, WindowController::instance(), &WindowController::showWindow);
    // Quitting stops the core first once the engine exists.
    connect(m_exit, &QAction::triggered, this, [this] {
        m_icon.hide();
        QApplication::exit(0);
    });
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason) { m_menu.popup(QCursor::pos()); });
    connect(L10n::instance(), &L10n::languageChanged, this, &Tray::retranslate);
    // Must come after both addAction calls, because retranslate uses the two action pointers
    // without a check.
    retranslate();
    m_icon.setContextMenu(&m_menu);
    m_icon.show();
}

void Tray::retranslate() {
    m_show->setText(appLocalizations().trayShow());
    m_exit->setText(appLocalizations().trayExit());
}

} // namespace ardo
