// Silences the program's own log for fuzz targets and benchmarks: the readers log
// every input they reject, and millions of such lines would drown the run.
#pragma once

#include <QLoggingCategory>

namespace ardo::test {

inline void silenceProgramLog() {
    static const bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("ardo*=false"));
        return true;
    }();
    (void)once;
}

} // namespace ardo::test
