// What the benchmarks share: CPU and memory readings, a check for a display, and a
// small harness that runs a body several times and prints the best and median wall
// time and the process's peak resident memory.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace ardo::bench {

// CPU time of the whole process (all its threads): steadier than wall time on a shared
// machine.
inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the calling thread alone (without a render thread or worker threads).
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Resident memory now, or -1 when it cannot be read.
inline double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0
                             : -1;
}

// Window benchmarks need a display; without one they say so and are skipped.
inline bool hasDisplay(const char *name) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    std::printf("%s: needs a display (run under xvfb-run); skipped\n", name);
    return false;
}

inline long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline void measure(const char *name, int runs, const std::function<void()> &body) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-48s best %9.3f ms  median %9.3f ms  peak RSS %7.1f MiB  (%d runs)\n", name, ms.front(),
                ms[ms.size() / 2], double(peakRssKiB()) / 1024.0, runs);
}

} // namespace ardo::bench
