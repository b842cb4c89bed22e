// The readers log what they reject; a fuzzer would print millions of such lines.
#pragma once

#include <QtGlobal>

namespace ardo::fuzz {

inline void silenceLogging() {
    static const bool once = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)once;
}

} // namespace ardo::fuzz
