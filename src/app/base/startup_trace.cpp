#include "base/startup_trace.h"

#include <QLoggingCategory>

#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStartup, "ardo.startup", QtInfoMsg)

namespace ardo {

namespace {

double nowMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// The process's start on the boot-time clock, from /proc (in clock ticks: 10 ms steps).
double processStartMs() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return nowMs(CLOCK_BOOTTIME);
    // Fields after the command name start at field 3; the start time is field 22.
    size_t at = close + 2;
    for (int field = 3; field < 22; ++field)
        at = text.find(' ', at) + 1;
    return double(std::stoull(text.substr(at))) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace

void startupMark(const char *step) {
    if (!lcStartup().isDebugEnabled())
        return;
    static const double start = processStartMs();
    static double previous = start;
    const double now = nowMs(CLOCK_BOOTTIME);
    qCDebug(lcStartup, "%8.1f ms  %+7.1f ms  %s", now - start, now - previous, step);
    previous = now;
}

} // namespace ardo
