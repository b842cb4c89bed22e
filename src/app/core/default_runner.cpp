#include "core/core_runner.h"

namespace ardo {

std::shared_ptr<CoreRunner> defaultCoreRunner() {
    return {};
}

} // namespace ardo
