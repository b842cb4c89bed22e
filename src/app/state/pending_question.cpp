/*
 * Lets a coroutine wait for the user: ask publishes the question and suspends until settle emits
 * settled, which both answer and dismiss lead to. One question is open at a time, and settling
 * with none open does nothing.
 */
#include "state/pending_question.h"

#include <QCoroSignal>

namespace ardo {

PendingQuestion::PendingQuestion(QObject *parent)
    : QObject(parent) {}

QCoro::Task<std::optional<QVariant>> PendingQuestion::ask(QString title, QString text, QStringList options) {
    if (m_active)
        settle(false, {});
    m_title = std::move(title);
    m_text = std::move(text);
    m_options = std::move(options);
    m_active = true;
    m_result.reset();
    Q_EMIT changed();
    Q_EMIT asked();
    // A listener may answer inside asked(); then there is nothing left to wait for.
    if (!m_active)
        co_return m_result;
    const auto [answered, value] = co_await qCoro(this, &PendingQuestion::settled);
    if (!answered)
        co_return std::nullopt;
    co_return value;
}

void PendingQuestion::answer(const QVariant &value) {
    settle(true, value);
}
void PendingQuestion::dismiss() {
    settle(false, {});
}

void PendingQuestion::settle(bool answered, const QVariant &value) {
    if (!m_active)
        return;
    // Cleared before the signals go out, so a listener that answers or dismisses again returns
    // early, and ask can detect an answer given inside asked().
    m_active = false;
    m_result = answered ? std::optional<QVariant>(value) : std::nullopt;
    Q_EMIT changed();
    Q_EMIT settled(answered, value);
}

} // namespace ardo
