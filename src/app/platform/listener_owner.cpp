#include "platform/listener_owner.h"

#include "platform/listening_sockets.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <optional>

#include <unistd.h>

namespace ardo::listener {

namespace {

// Addresses as the tables print them (each 32-bit word in host order).
constexpr const char *kLoopbackOrAny[] = {
    "0100007F",                         // 127.0.0.1
    "00000000",                         // 0.0.0.0
    "00000000000000000000000000000000", // ::
    "0000000000000000FFFF00000100007F", // ::ffff:127.0.0.1
    "0000000000000000FFFF000000000000", // ::ffff:0.0.0.0
};
constexpr const char *kListenState = "0A";

QByteArray readTable(const char *path) {
    QFile table(QString::fromLatin1(path));
    // A table that cannot be opened counts as empty and adds no listeners.
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
}

// The socket inodes among a process's open files; nullopt when they cannot be read.
std::optional<QSet<quint64>> socketInodesOf(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // Unreadable differs from empty: nullopt drops the inode test, while an empty set would fail
    // it for every listener.
    if (!fds.isReadable())
        return std::nullopt;
    QSet<quint64> inodes;
    // QDir::System is needed because socket links point to no existing path, and QDir leaves out
    // broken links without it.
    for (const QString &name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t n =
            ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? qsizetype(n) : 0);
        // "socket:[48213]" loses its first 8 characters and the final bracket, leaving 48213. A
        // failed readlink gives an empty link, skipped here.
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8).chopped(1).toULongLong());
    }
    return inodes;
}

} // namespace

QList<Listener> listenersIn(const QByteArray &table, quint16 port) {
    // The tables print ports as four uppercase hex digits: 80 becomes "0050", 9090 becomes "2382".
    const QByteArray portText = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QList<Listener> found;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (fields.size() < 10 || fields[3] != kListenState)
            continue;
        const QByteArray &local = fields[1];
        const qsizetype colon = local.indexOf(':');
        if (colon < 0 || local.mid(colon + 1) != portText)
            continue;
        const QByteArray address = local.left(colon);
        if (std::none_of(std::begin(kLoopbackOrAny), std::end(kLoopbackOrAny),
                         [&address](const char *a) { return address == a; }))
            continue;
        bool uidOk = false, inodeOk = false;
        Listener listener{fields[7].toLongLong(&uidOk), fields[9].toULongLong(&inodeOk)};
        if (uidOk && inodeOk)
            found << listener;
    }
    return found;
}

bool loopbackPortIsOurs(quint16 port, qint64 pid) {
    // An empty list is an answer too and does not lead to the tables; only nullopt does.
    std::optional<QList<Listener>> asked = kernelListenersOn(port);
    // The tables where the kernel's socket diagnostics cannot be asked.
    const QList<Listener> listeners = asked ? *std::move(asked)
                                            : listenersIn(readTable("/proc/net/tcp"), port) +
                                                  listenersIn(readTable("/proc/net/tcp6"), port);
    // all_of is true for an empty list, so without this a free port would pass as ours.
    if (listeners.isEmpty())
        return false;
    const std::optional<QSet<quint64>> inodes = pid > 0 ? socketInodesOf(pid) : std::nullopt;
    return std::all_of(listeners.begin(), listeners.end(), [&inodes](const Listener &l) {
        return l.uid == qint64(getuid()) && (!inodes || inodes->contains(l.inode));
    });
}

} // namespace ardo::listener
