/*
 * Holds one process-wide lifecycle state, resumed until set, which gates CoreHandler's polling
 * loop.
 */
#include "core/app_lifecycle.h"

namespace ardo {

namespace {
AppLifecycleState g_state = AppLifecycleState::resumed;
}

AppLifecycleState appLifecycleState() {
    return g_state;
}
void setAppLifecycleState(AppLifecycleState state) {
    g_state = state;
}

} // namespace ardo
