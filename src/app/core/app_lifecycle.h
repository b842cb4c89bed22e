// Whether the application is in the foreground. The core's polling loop only sends
// requests while it is resumed.
#pragma once

namespace ardo {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

AppLifecycleState appLifecycleState();
void setAppLifecycleState(AppLifecycleState state);

} // namespace ardo
