// Show, hide and close-to-hide for the main window, and the hand-off of custom URL
// links ("sing-box://", "clash://") that reach the program as arguments.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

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
public:
    static WindowController *instance();
    static WindowController *create(QQmlEngine *, QJSEngine *);

    void attach(QQuickWindow *window);
    Q_INVOKABLE void showWindow();
    Q_INVOKABLE void hideWindow();
    // The title strip's controls of the frameless window.
    Q_INVOKABLE void startMove();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    bool isMaximized() const;
    // Arguments of this or a later launch; URL links among them are announced.
    void receiveArguments(const QStringList &arguments);

Q_SIGNALS:
    void protocolUrlReceived(const QString &url);
    void maximizedChanged();

private:
    WindowController() = default;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void followWindowState();
    // Held as a QWindow: the window's own destruction still emits state changes after
    // its Qt Quick part is gone, and the guard must not downcast then.
    QPointer<QWindow> m_window;
};

} // namespace ardo
