#include "ui/shell/window_controller.h"

#include "core/app_lifecycle.h"
#include "platform/working_set.h"
#include "ui/editor/subscription_link.h"

#include <QCloseEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>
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

void WindowController::buildWindowsWith(std::function<QQuickWindow *()> build) {
    m_build = std::move(build);
    checkTray();
}

QQuickWindow *WindowController::window() const {
    return qobject_cast<QQuickWindow *>(m_window.data());
}

bool WindowController::ensureWindow() {
    if (!m_window && m_build)
        attach(m_build());
    return m_window;
}

void WindowController::attach(QQuickWindow *window) {
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    // A window hidden to the tray gives back its graphics context and scene graph.
    window->setPersistentGraphics(false);
    window->setPersistentSceneGraph(false);
    connect(window, &QWindow::visibleChanged, this, &WindowController::followWindowState);
    // The tray is asked again whenever the window is shown (and at every close), so
    // that Exit in the window follows a panel that started or ended; nothing is polled.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        // Not within this call: it may come from the panel itself (an activation),
        // which waits for its answer while the tray check may ask it.
        if (visible)
            QTimer::singleShot(0, this, &WindowController::checkTray);
    });
    // Not within this call either: a window made on Show is made within the panel's
    // activation.
    QTimer::singleShot(0, this, &WindowController::checkTray);
    connect(window, &QWindow::activeChanged, this, &WindowController::followWindowState);
    connect(window, &QWindow::windowStateChanged, this, [this] {
        followWindowState();
        Q_EMIT maximizedChanged();
    });
    followWindowState();
}

// The polling loop asks the core only while the window is shown and active.
void WindowController::followWindowState() {
    if (!m_window)
        return;
    if (!m_window->isVisible() || m_window->windowState() == Qt::WindowMinimized)
        setAppLifecycleState(AppLifecycleState::hidden);
    else if (m_window->isActive())
        setAppLifecycleState(AppLifecycleState::resumed);
    else
        setAppLifecycleState(AppLifecycleState::inactive);
}

void WindowController::checkTray() {
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (available != std::exchange(m_trayAvailable, available))
        Q_EMIT trayAvailableChanged();
}

bool WindowController::eventFilter(QObject *watched, QEvent *event) {
    // Closing the window never ends the program: it lives on in the tray, or on the
    // task bar where there is no tray.
    if (watched == m_window && event->type() == QEvent::Close) {
        event->ignore();
        closeWindow();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowController::closeWindow() {
    checkTray();
    if (m_trayAvailable)
        hideWindow();
    else
        minimize();
}

void WindowController::quit() {
    Q_EMIT quitRequested();
}

void WindowController::showWindow() {
    if (!ensureWindow())
        return;
    m_window->setFlag(Qt::Tool, false); // back on the task bar
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowController::hideWindow() {
    if (!m_window)
        return;
    m_window->hide();
    m_window->setFlag(Qt::Tool, true); // off the task bar until shown again
    if (m_build)
        QTimer::singleShot(0, this, &WindowController::dropHiddenWindow);
    else if (auto *quick = window())
        quick->releaseResources();
    // The page (or the whole window) and the scene graph go once the event loop has
    // deleted them; then the memory goes back to the system, so a program waiting in
    // the tray stays small.
    QTimer::singleShot(1000, this, [this] {
        if (!m_window || !m_window->isVisible())
            releaseIdleMemory();
    });
}

void WindowController::dropHiddenWindow() {
    // Shown again meanwhile, or already gone.
    if (!m_window || m_window->isVisible())
        return;
    QQmlEngine *engine = qmlEngine(m_window.data());
    m_window->removeEventFilter(this);
    disconnect(m_window.data(), nullptr, this, nullptr);
    m_window = nullptr;
    // Deleting the engine deletes the window it loaded. Later, as QML may still be
    // unwinding from the press that hid the window.
    if (engine)
        engine->deleteLater();
}

void WindowController::startMove() {
    if (m_window)
        m_window->startSystemMove();
}

void WindowController::startResize(int edges) {
    if (m_window)
        m_window->startSystemResize(Qt::Edges::fromInt(edges));
}

void WindowController::minimize() {
    if (ensureWindow())
        m_window->showMinimized();
}

void WindowController::toggleMaximized() {
    if (!m_window)
        return;
    if (isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

bool WindowController::isMaximized() const {
    return m_window && m_window->windowState() == Qt::WindowMaximized;
}

void WindowController::receiveArguments(const QStringList &arguments) {
    for (const QString &arg : arguments)
        if (looksLikeSubscriptionLink(arg))
            Q_EMIT protocolUrlReceived(arg);
}

} // namespace ardo
