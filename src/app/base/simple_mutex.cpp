/*
 * Builds the lock from one-shot completions: the mutex is held while its state has a signal, and
 * release drops that signal and completes it.
 */
#include "base/simple_mutex.h"

#include <QCoroSignal>

namespace ardo {

void Completion::complete() {
    if (m_completed)
        return;
    m_completed = true;
    Q_EMIT completed();
}

QCoro::Task<> Completion::wait() {
    if (m_completed)
        co_return;
    co_await qCoro(this, &Completion::completed);
}

QCoro::Task<> SimpleMutex::acquire() {
    const std::shared_ptr<State> state = m_state;
    while (state->signal) {
        // Keep the holder's signal alive while waiting on it.
        auto current = state->signal;
        co_await current->wait();
    }
    state->signal = std::make_shared<Completion>();
}

void SimpleMutex::release() {
    if (!m_state->signal)
        return;
    // Detached before completing, so a waiter resumed inside complete() finds the mutex free.
    auto current = std::move(m_state->signal);
    m_state->signal.reset();
    current->complete();
}

} // namespace ardo
