/*
 * Shows and hides the one attached window and turns its close into a hide, through an event filter
 * that attach installs. Separately, it picks subscription links out of program arguments and
 * announces them by signal.
 */
#include "ui/window_controller.h"

#include <QCloseEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

namespace ardo {

WindowController *WindowController::instance() {
    static auto *controller = new WindowController;
    return controller;
}

WindowController *WindowController::create(QQmlEngine *, QJSEngine *) {
    auto *controller = instance();
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

void WindowController::attach(QQuickWindow *window) {
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool WindowController::eventFilter(QObject *watched, QEvent *event) {
    // Closing the window only hides it; the program lives on in the tray.
    if (watched == m_window && event->type() == QEvent::Close) {
        // Ignoring refuses the close; returning true keeps the event from the window's own
        // handler.
        event->ignore();
        hideWindow();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowController::showWindow() {
    // The QPointer is null before attach and once the window is deleted.
    if (!m_window)
        return;
    m_window->setFlag(Qt::Tool, false); // back on the task bar
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowController::hideWindow() {
    if (m_window)
        m_window->hide();
}

void WindowController::receiveArguments(const QStringList &arguments) {
    for (const QString &arg : arguments) {
        const QUrl url(arg);
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("sing-box") || scheme == QLatin1String("clash"))
            Q_EMIT protocolUrlReceived(arg);
    }
}

} // namespace ardo
