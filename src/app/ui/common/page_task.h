// A store operation as a page awaits it: done, its outcome already reported to the
// user by the operation itself.
#pragma once

#include "base/types.h"

#include <QCoroTask>

namespace ardo {

inline QCoro::Task<> discardResult(QCoro::Task<Result<int>> operation) {
    co_await std::move(operation);
}

// What a page awaits when there is nothing to do.
inline QCoro::Task<> nothingToDo() {
    co_return;
}

} // namespace ardo
