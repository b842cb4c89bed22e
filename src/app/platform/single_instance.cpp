#include "platform/single_instance.h"

#include "settings/build_settings.h"
#include "state/logger.h"

#include <QDataStream>
#include <QLocalSocket>

#include <unistd.h>

namespace ardo {

namespace {
constexpr int kHandOffTimeoutMs = 2000;
}

QString singleInstanceName() {
    return settings::appId() + QStringLiteral(".instance-") + QString::number(getuid());
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QDataStream in(socket);
                in.startTransaction();
                QStringList args;
                in >> args;
                if (!in.commitTransaction())
                    return;
                Q_EMIT argumentsReceived(args);
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::sendToRunning(const QStringList &arguments) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kHandOffTimeoutMs))
        return false;
    QDataStream out(&socket);
    out << arguments;
    socket.flush();
    socket.waitForBytesWritten(kHandOffTimeoutMs);
    socket.waitForDisconnected(kHandOffTimeoutMs);
    return true;
}

bool SingleInstance::claim(const QStringList &arguments) {
    if (sendToRunning(arguments))
        return false;
    // Nobody answered: a socket left by a crashed run is stale.
    QLocalServer::removeServer(m_name);
    if (!m_server.listen(m_name))
        logError() << "single-instance socket unavailable:" << m_server.errorString();
    return true;
}

} // namespace ardo
