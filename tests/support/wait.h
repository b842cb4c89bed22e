// QCoro::waitFor never returns when the awaited task throws: it waits for a quit that
// the exception skips. waitCatching runs a task to its end and hands back the text
// form of the exception, if any.
#pragma once

#include "state/types.h"

#include <QCoroTask>

#include <optional>

namespace ardo::test {

inline std::optional<QString> waitCatching(QCoro::Task<> task) {
    std::optional<QString> error;
    auto wrapper = [](QCoro::Task<> t, std::optional<QString> *err) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            *err = exceptionText(e);
        }
    };
    QCoro::waitFor(wrapper(std::move(task), &error));
    return error;
}

} // namespace ardo::test
