// The single-instance hand-off: arguments reach the running program through a socket
// in the user's private runtime directory, and nobody else can take or send them.
#include "platform/single_instance.h"
#include "settings/build_settings.h"
#include "support/scoped_env.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ardo;

namespace {

constexpr uid_t kOtherUid = 65534;

// Connects to `path` as `uid` from a child process, sends `payload` and waits until
// the server closes; returns when the child has ended.
void sendAs(uid_t uid, const QString &path, const QByteArray &payload) {
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        // Only plain system calls between fork and _exit.
        if (uid != getuid() && (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, file.constData(), size_t(file.size()));
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(3);
        if (write(fd, payload.constData(), size_t(payload.size())) != payload.size())
            _exit(4);
        char byte = 0;
        while (read(fd, &byte, 1) > 0) {
        }
        _exit(0);
    }
    QVERIFY(child > 0);
    int status = -1;
    QTRY_VERIFY_WITH_TIMEOUT(waitpid(child, &status, WNOHANG) == child, 10000);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QByteArray serialized(const QStringList &arguments) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << arguments;
    return bytes;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handsOffThroughThePrivateRuntimeDirectory() {
        QTemporaryDir runtime; // 0700
        const test::ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString name = singleInstanceName();
        QCOMPARE(QFileInfo(name).absolutePath(), QDir(runtime.path()).absolutePath());

        // Another user's socket where the name used to live, in the shared folder.
        QLocalServer squatter;
        const QString oldName = QDir::temp().filePath(settings::appId() + QStringLiteral(".instance-") +
                                                      QString::number(getuid()));
        QLocalServer::removeServer(oldName);
        QVERIFY(squatter.listen(oldName));
        if (getuid() == 0)
            QCOMPARE(chown(QFile::encodeName(oldName).constData(), kOtherUid, kOtherUid), 0);

        SingleInstance first(name);
        QVERIFY(first.claim({}));
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);
        SingleInstance second(name);
        const QStringList link{QStringLiteral("clash://install-config?url=https%3A%2F%2Fh%2Fs%3Ftoken%3Dt")};
        QVERIFY(!second.claim(link));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), link);
        QVERIFY(!squatter.hasPendingConnections());
        squatter.close();
    }

    void aSharedRuntimeDirectoryIsNotUsed() {
        if (getuid() != 0)
            QSKIP("giving the folder to another uid needs root");
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::Permissions(0x7755));
        QCOMPARE(chown(QFile::encodeName(runtime.path()).constData(), kOtherUid, kOtherUid), 0);
        const test::ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Either no hand-off at all or a private fallback of this user, never that folder.
        const QString name = singleInstanceName();
        if (!name.isEmpty()) {
            const QFileInfo folder(QFileInfo(name).absolutePath());
            QVERIFY(folder.absoluteFilePath() != QDir(runtime.path()).absolutePath());
            QCOMPARE(folder.ownerId(), getuid());
            QCOMPARE(folder.permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
        }
        SingleInstance lone(name);
        QVERIFY(lone.claim({}));
    }

    void peersOfAnotherUidAreRefused_data() {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("same user") << false;
        QTest::newRow("another user") << true;
    }

    void peersOfAnotherUidAreRefused() {
        QFETCH(bool, otherUser);
        if (otherUser && getuid() != 0)
            QSKIP("switching to another uid needs root");
        // A folder anybody may enter and a socket anybody may write to, so that the
        // uid check is the only thing between another user and the running program.
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        const QString name = dir.filePath(QStringLiteral("instance"));
        SingleInstance running(name);
        QVERIFY(running.claim({}));
        QCOMPARE(chmod(QFile::encodeName(name).constData(), 0777), 0);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);

        sendAs(otherUser ? kOtherUid : getuid(), name, serialized({QStringLiteral("--show")}));
        QCoreApplication::processEvents();
        QCOMPARE(received.size(), otherUser ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
