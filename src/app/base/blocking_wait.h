// Runs a task to completion from plain code (ardoctl, tests) and hands back its
// value or rethrows its exception. QCoro::waitFor alone never returns when the task
// throws. The program itself never blocks its event loop this way.
#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace ardo {

namespace detail {

template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<TaskOutcome<T>> catchOutcome(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// A task's value type may not be exception_ptr itself, hence the wrapper record.
inline QCoro::Task<TaskOutcome<bool>> catchVoid(QCoro::Task<> task) {
    TaskOutcome<bool> outcome;
    try {
        co_await std::move(task);
        outcome.value = true;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace detail

template <typename T> T blockingWait(QCoro::Task<T> task) {
    auto outcome = QCoro::waitFor(detail::catchOutcome(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void blockingWait(QCoro::Task<> task) {
    const auto outcome = QCoro::waitFor(detail::catchVoid(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

} // namespace ardo
