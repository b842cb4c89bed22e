// The one transient-notice service. Code anywhere calls showSnack; the shell draws
// the current notice from this object's properties.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class NoticeService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY noticeChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY noticeChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY noticeChanged)
    Q_PROPERTY(bool closable READ isClosable NOTIFY noticeChanged)
    Q_PROPERTY(int autoCloseMs READ autoCloseMs NOTIFY noticeChanged)
    Q_PROPERTY(Action action READ action NOTIFY noticeChanged)

public:
    // error: error-container colours, stays until closed; warning: information
    // style, stays until closed; plain: primary-container colours, top centre,
    // no close button, closes itself after three seconds.
    enum class Kind { Plain, Error, Warning };
    Q_ENUM(Kind)
    // What the notice's button does besides closing it; the shell carries it out.
    enum class Action { None, ShowCoreLog };
    Q_ENUM(Action)

    static NoticeService *instance();
    static NoticeService *create(QQmlEngine *, QJSEngine *);

    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
    bool isVisible() const { return m_visible; }
    bool isClosable() const { return m_kind != Kind::Plain; }
    int autoCloseMs() const { return m_kind == Kind::Plain ? kPlainCloseMs : 0; }
    Action action() const { return m_action; }

    Q_INVOKABLE void show(const QString &text, bool isError = false, bool isWarnning = false);
    // The same for a text that stays out of the log: it quotes what the user gave, such
    // as a link that holds a subscription token.
    void showUnlogged(const QString &text, bool isError = false, bool isWarnning = false);
    // An error notice with an action button, left out of the log: the caller has
    // logged the failure with its context.
    void showError(const QString &text, Action action);
    Q_INVOKABLE void dismiss();

    static constexpr int kPlainCloseMs = 3000;

Q_SIGNALS:
    void noticeChanged();
    // Every notice shown, in order; headless front-ends print these.
    void shown(const QString &text, ardo::NoticeService::Kind kind);

private:
    explicit NoticeService(QObject *parent = nullptr);
    void present(const QString &text, bool isError, bool isWarnning, bool logged,
                 Action action = Action::None);

    QString m_text;
    Kind m_kind = Kind::Plain;
    Action m_action = Action::None;
    bool m_visible = false;
    QTimer m_closeTimer;
};

void showSnack(const QString &text, bool isError = false, bool isWarnning = false);

} // namespace ardo
