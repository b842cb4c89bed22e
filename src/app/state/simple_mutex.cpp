/*
 * A lock for coroutines: acquire waits on the holder's Completion and tries again in a loop,
 * because release wakes every waiter and another may have taken the lock first.
 */
#include "state/simple_mutex.h"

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
    while (m_signal) {
        // Keep the holder's signal alive while waiting on it.
        auto current = m_signal;
        co_await current->wait();
    }
    m_signal = std::make_shared<Completion>();
}

void SimpleMutex::release() {
    if (!m_signal)
        return;
    // Emptied before completing, so that a waiter resumed by the signal finds the lock free.
    auto current = std::move(m_signal);
    m_signal.reset();
    current->complete();
}

} // namespace ardo
