// QCoro 0.8's waitFor never returns when the task throws (the exception stays in
// the detached inner coroutine and the nested loop is never quit). Tests that expect
// an exception wait through these helpers instead.
#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace ardo::test {

template <typename T> struct TaskOutcome {
    std::optional<T> value; // set when the task returned
    QString error;          // what() of the exception it threw
};

template <typename T> TaskOutcome<T> waitOutcome(QCoro::Task<T> task) {
    auto guarded = [](QCoro::Task<T> inner) -> QCoro::Task<TaskOutcome<T>> {
        TaskOutcome<T> outcome;
        try {
            outcome.value = co_await std::move(inner);
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        }
        co_return outcome;
    };
    return QCoro::waitFor(guarded(std::move(task)));
}

// The message of the exception a task without a value threw; empty when it returned.
inline QString waitError(QCoro::Task<> task) {
    auto guarded = [](QCoro::Task<> inner) -> QCoro::Task<QString> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    };
    return QCoro::waitFor(guarded(std::move(task)));
}

} // namespace ardo::test
