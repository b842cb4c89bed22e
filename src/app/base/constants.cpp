/*
 * Holds the values in plain file-local variables without any locking, so setters and getters must
 * not run on different threads at once.
 */
#include "base/constants.h"

#include "base/kept_until_exit.h"

#include <QCoroTimer>
#include <QTimer>

namespace ardo {

namespace {
QString g_version = QStringLiteral("other");
std::optional<int> g_directPort;
bool g_directInboundInUse = false;
std::chrono::milliseconds g_delay{1000};
} // namespace

QString version() {
    return g_version;
}
void setVersion(const QString &v) {
    g_version = v;
}

std::optional<int> directPort() {
    return g_directPort;
}
void setDirectPort(std::optional<int> port) {
    g_directPort = port;
}
bool directInboundInUse() {
    return g_directInboundInUse;
}
void setDirectInboundInUse(bool inUse) {
    g_directInboundInUse = inUse;
}

QCoro::Task<> delay() {
    co_await KeptUntilExit{};
    QTimer timer;
    timer.setSingleShot(true);
    // The duration is read when the pause starts: a later setDelayDuration changes the next pause,
    // not one already waiting.
    timer.start(g_delay);
    co_await timer;
}

void setDelayDuration(std::chrono::milliseconds d) {
    g_delay = d;
}
std::chrono::milliseconds delayDuration() {
    return g_delay;
}

} // namespace ardo
