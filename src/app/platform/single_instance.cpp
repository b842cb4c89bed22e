#include "platform/single_instance.h"

#include "base/logger.h"
#include "settings/build_settings.h"

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardo {

namespace {
constexpr int kHandOffTimeoutMs = 2000;

// A directory of this user that nobody else may enter. Checked here rather than
// trusted: the variable comes from the environment.
bool isPrivateDirectory(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}
} // namespace

QString singleInstanceName() {
    // Qt's runtime location is $XDG_RUNTIME_DIR, or a 0700 folder of its own when unset.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!isPrivateDirectory(dir)) {
        logError() << "no private runtime directory; single-instance hand-off disabled";
        return {};
    }
    return QDir(dir).filePath(settings::appId() + QStringLiteral(".instance"));
}

qint64 localPeerUid(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 ||
        getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return -1;
    return qint64(credentials.uid);
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (localPeerUid(socket->socketDescriptor()) != qint64(getuid())) {
                logError() << "single-instance: refused a connection from another user";
                socket->abort();
                socket->deleteLater();
                continue;
            }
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
    // The directory is private, so this only fails after a race nobody should win;
    // the arguments are not handed to a stranger either way.
    if (localPeerUid(socket.socketDescriptor()) != qint64(getuid())) {
        logError() << "single-instance: the running instance belongs to another user";
        return false;
    }
    QDataStream out(&socket);
    out << arguments;
    socket.flush();
    socket.waitForBytesWritten(kHandOffTimeoutMs);
    socket.waitForDisconnected(kHandOffTimeoutMs);
    return true;
}

bool SingleInstance::claim(const QStringList &arguments) {
    if (m_name.isEmpty())
        return true;
    if (sendToRunning(arguments))
        return false;
    // Nobody answered: a socket left by a crashed run is stale.
    QLocalServer::removeServer(m_name);
    if (!m_server.listen(m_name))
        logError() << "single-instance socket unavailable:" << m_server.errorString();
    return true;
}

} // namespace ardo
