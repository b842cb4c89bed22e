// The kernel's listening TCP sockets on one port, asked over its socket-diagnostics
// netlink interface. Reading /proc/net/tcp costs milliseconds even when it lists
// nothing, because the kernel walks its whole connection table to print it; a dump of
// listening sockets only walks the listeners. The program asks this before the first
// request to each of its loopback ports, which includes one during start-up.
#pragma once

#include "platform/listener_owner.h"

#include <QList>

#include <optional>

namespace ardo::listener {

// The listeners that take connections to 127.0.0.1:port (bound to 127.0.0.1, to any
// IPv4 or IPv6 address, or to ::ffff:127.0.0.1 or ::ffff:0.0.0.0), or nullopt when the
// kernel could not be asked.
std::optional<QList<Listener>> kernelListenersOn(quint16 port);

} // namespace ardo::listener
