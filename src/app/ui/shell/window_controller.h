// Show, hide and close-to-hide for the main window, and the hand-off of custom URL
// links ("sing-box://", "clash://") that reach the program as arguments. Where the
// desktop has no tray (stock GNOME), a closed window goes to the task bar instead of
// out of reach, and the window offers Exit itself.
//
// The program's own window is made on demand: while it is hidden to the tray it does
// not exist, nor does its QML engine, so a program waiting in the tray holds only the
// store, the tray and the core's watch. Show makes it again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickWindow;
class QWindow;
class QQmlEngine;
class QJSEngine;

namespace ardo {

class WindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maximized READ isMaximized NOTIFY maximizedChanged)
    // Whether the desktop shows our tray icon, so that a hidden window can be found again.
    Q_PROPERTY(bool trayAvailable READ isTrayAvailable NOTIFY trayAvailableChanged)
public:
    static WindowController *instance();
    static WindowController *create(QQmlEngine *, QJSEngine *);

    void attach(QQuickWindow *window);
    // Windows are made by `build` (a window whose QML engine has no other user) when
    // shown, and the window with its engine is deleted when hidden to the tray. Without
    // a builder (tests, review tools) the attached window is only hidden.
    void buildWindowsWith(std::function<QQuickWindow *()> build);
    QQuickWindow *window() const;
    Q_INVOKABLE void showWindow();
    Q_INVOKABLE void hideWindow();
    // The title strip's controls of the frameless window.
    Q_INVOKABLE void startMove();
    // A press on an edge or corner (Qt::Edges as an int): the window manager takes the
    // drag and resizes, as for a decorated window.
    Q_INVOKABLE void startResize(int edges);
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    // The close button and the window manager's close: to the tray where there is one,
    // else to the task bar.
    Q_INVOKABLE void closeWindow();
    // Exit from the window, as the tray's Exit does (the core stops first).
    Q_INVOKABLE void quit();
    bool isMaximized() const;
    bool isTrayAvailable() const { return m_trayAvailable; }
    // Arguments of this or a later launch; URL links among them are announced.
    void receiveArguments(const QStringList &arguments);

Q_SIGNALS:
    void protocolUrlReceived(const QString &url);
    void maximizedChanged();
    void trayAvailableChanged();
    void quitRequested();

private:
    WindowController() = default;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void followWindowState();
    // Asks the system again: a tray may come or go while the program runs.
    void checkTray();
    // The window, made first when there is none and a builder can make one.
    bool ensureWindow();
    // Deletes a window hidden to the tray with its engine, once the calls that hid it
    // have returned.
    void dropHiddenWindow();
    // Held as a QWindow: the window's own destruction still emits state changes after
    // its Qt Quick part is gone, and the guard must not downcast then.
    QPointer<QWindow> m_window;
    std::function<QQuickWindow *()> m_build;
    bool m_trayAvailable = true;
};

} // namespace ardo
