// An asynchronous, non-re-entrant lock for coroutines on the one event loop.
#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace ardo {

// A one-shot completion signal that any number of coroutines can wait for.
class Completion : public QObject {
    Q_OBJECT
public:
    bool isCompleted() const { return m_completed; }
    void complete();
    QCoro::Task<> wait();

Q_SIGNALS:
    void completed();

private:
    bool m_completed = false;
};

class SimpleMutex {
public:
    // Completes when the caller holds the mutex. Every waiter wakes when the holder
    // releases; the first to run takes the mutex and the others wait again.
    QCoro::Task<> acquire();
    void release();
    bool isLocked() const { return m_state->signal != nullptr; }

private:
    // Shared with suspended waiters, so that a waiter resumed after the mutex's
    // owner went away never touches freed memory.
    struct State {
        std::shared_ptr<Completion> signal;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace ardo
