#include "base/logger.h"

#include <memory>

namespace ardo::log {

namespace {
#ifdef QT_NO_DEBUG
constexpr QtMsgType kLowest = QtWarningMsg;
#else
constexpr QtMsgType kLowest = QtInfoMsg;
#endif
} // namespace

const QLoggingCategory &category(std::size_t area) {
    // Made once, alive for the process (a category keeps its name's pointer).
    static const auto all = [] {
        std::array<std::unique_ptr<QLoggingCategory>, kAreas.size()> made;
        for (std::size_t i = 0; i < kAreas.size(); ++i)
            made[i] = std::make_unique<QLoggingCategory>(kAreas[i].category, kLowest);
        return made;
    }();
    return *all[area < all.size() ? area : 0];
}

} // namespace ardo::log
