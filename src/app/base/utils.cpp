/*
 * Asks the system for a free loopback TCP port by listening on port 0, and makes dashless random
 * identifiers.
 */
#include "base/utils.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QUuid>

namespace ardo {

int getUnusedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const int port = server.serverPort();
    server.close();
    return port;
}

QString uuidWithoutBash() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace ardo
