// A small timing harness: runs a body several times and prints the best and median
// wall time, and the process's peak resident memory.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace ardo::bench {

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
