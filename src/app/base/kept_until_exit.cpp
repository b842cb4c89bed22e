#include "base/kept_until_exit.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARDO_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ARDO_LEAK_CHECKER 1
#endif

#ifdef ARDO_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace ardo {

void markKeptUntilExit([[maybe_unused]] const void *frame) noexcept {
#ifdef ARDO_LEAK_CHECKER
    // An ignored block is a root of the checker's reachability walk, not only unreported.
    __lsan_ignore_object(frame);
#endif
}

} // namespace ardo
