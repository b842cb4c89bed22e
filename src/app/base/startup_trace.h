// Time stamps over the program's start, to see where the time to the first frame
// goes: QT_LOGGING_RULES="ardo.startup.debug=true" prints each step with the
// milliseconds since the process began (from the kernel's start time, so the loading
// of the libraries before main counts too) and since the step before.
#pragma once

namespace ardo {

void startupMark(const char *step);

} // namespace ardo
