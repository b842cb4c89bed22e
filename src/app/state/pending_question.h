// A question the logic asks the user and the user interface answers: the consent
// dialog, the payment selector, the order confirmation. Code awaits ask(); QML shows
// the question while `active` and calls answer() or dismiss().
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ardo {

class PendingQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the store")
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)

public:
    explicit PendingQuestion(QObject *parent = nullptr);

    bool isActive() const { return m_active; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QStringList options() const { return m_options; }

    // Shows the question and waits: the answer, or nullopt when it was dismissed
    // without one. A new question dismisses one still open.
    QCoro::Task<std::optional<QVariant>> ask(QString title, QString text, QStringList options = {});

    Q_INVOKABLE void answer(const QVariant &value);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    void asked();
    void settled(bool answered, const QVariant &value);

private:
    void settle(bool answered, const QVariant &value);
    bool m_active = false;
    QString m_title;
    QString m_text;
    QStringList m_options;
    std::optional<QVariant> m_result;
};

} // namespace ardo
