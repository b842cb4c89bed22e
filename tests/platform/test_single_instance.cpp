// The single-instance hand-off: arguments reach the running program through a socket
// in the user's private runtime directory, and nobody else can take or send them.
#include "platform/single_instance.h"
#include "settings/build_settings.h"
#include "support/scoped_env.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ardo;

namespace {

constexpr uid_t kOtherUid = 65534;

// Connects to `path` as `uid` from a process of its own, sends `payload` and waits
// until the server closes; returns when that process has ended.
void sendAs(uid_t uid, const QString &path, const QByteArray &payload) {
    static const char *const script = R"(
import os, socket, sys
uid = int(sys.argv[2])
if uid != os.getuid():
    os.setgroups([])
    os.setresgid(uid, uid, uid)
    os.setresuid(uid, uid, uid)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
try:
    s.sendall(bytes.fromhex(sys.argv[3]))
    while s.recv(1):
        pass
except (ConnectionResetError, BrokenPipeError):
    pass  # a refused peer is cut off
)";
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path,
                                             QString::number(uid), QString::fromLatin1(payload.toHex())});
    QVERIFY(sender.waitForStarted());
    // The server answers from this event loop: wait without blocking it.
    QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QProcess::NotRunning, 10000);
    QCOMPARE(sender.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sender.exitCode(), 0);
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
        // A private fallback of this user, never that folder, and the hand-off still works.
        const QString name = singleInstanceName();
        QVERIFY(!name.isEmpty());
        const QFileInfo folder(QFileInfo(name).absolutePath());
        QVERIFY(folder.absoluteFilePath() != QDir(runtime.path()).absolutePath());
        QCOMPARE(folder.ownerId(), getuid());
        QCOMPARE(folder.permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
        SingleInstance first(name);
        QVERIFY(first.claim({}));
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);
        SingleInstance second(name);
        QVERIFY(!second.claim({QStringLiteral("--show")}));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList{QStringLiteral("--show")});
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
