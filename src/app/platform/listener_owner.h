// Who listens on a loopback port, from the kernel's socket diagnostics or, where
// those cannot be asked, its tables (/proc/net/tcp and /proc/net/tcp6). Our ports are
// fixed once and kept; while our core is not running, another local user can listen on
// one of them and would receive what we send there (the control API's secret,
// subscription and service addresses). Requests to our own core go only to a port
// whose every listener belongs to this user.
#pragma once

#include <QByteArray>
#include <QList>

namespace ardo::listener {

struct Listener {
    qint64 uid = -1;
    quint64 inode = 0;
};

// The listening sockets in one table's text that would take a connection to
// 127.0.0.1:port: bound to 127.0.0.1 or to any address, and in the IPv6 table to ::,
// ::ffff:127.0.0.1 or ::ffff:0.0.0.0.
QList<Listener> listenersIn(const QByteArray &table, quint16 port);

// True when something listens on the port and every such socket belongs to this
// user and, when `pid` is given and its open files can be read, is one of that
// process's. A core holding capabilities hides its open files from its own user;
// then the user is what is checked.
bool loopbackPortIsOurs(quint16 port, qint64 pid = 0);

} // namespace ardo::listener
