// Show, hide and close-to-hide for the main window, and the hand-off of custom URL
// links ("sing-box://", "clash://") that reach the program as arguments.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;
class QQmlEngine;
class QJSEngine;

namespace ardo {

class WindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static WindowController *instance();
    static WindowController *create(QQmlEngine *, QJSEngine *);

    void attach(QQuickWindow *window);
    Q_INVOKABLE void showWindow();
    Q_INVOKABLE void hideWindow();
    // Arguments of this or a later launch; URL links among them are announced.
    void receiveArguments(const QStringList &arguments);

Q_SIGNALS:
    void protocolUrlReceived(const QString &url);

private:
    WindowController() = default;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QPointer<QQuickWindow> m_window;
};

} // namespace ardo
