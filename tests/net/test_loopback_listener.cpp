// Requests to our own ports go only to listeners of this user: the kernel's socket
// tables read right, our own server used, and another user's listener on the port
// (as one could take it while our core is stopped) sent nothing, neither the control
// API's secret nor a download through the direct inbound.
#include "base/blocking_wait.h"
#include "base/constants.h"
#include "net/http_get.h"
#include "net/loopback_client.h"
#include "platform/listener_owner.h"
#include "platform/listening_sockets.h"
#include "support/local_server.h"
#include "support/tiny_http_server.h"

#include <QCoroTask>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace ardo;
using namespace ardo::test;

namespace {

QByteArray tableLine(const char *local, const char *state, int uid, int inode) {
    return QByteArray("   0: ") + local + " 00000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000 " + QByteArray::number(uid) + "        0 " +
           QByteArray::number(inode) + " 1 0000000000000000 100 0 0 10 0\n";
}

// A listener of another user on a free port of 127.0.0.1: it prints what each
// connection sends first.
class OtherUsersListener {
public:
    OtherUsersListener() {
        const passwd *user = ::getpwnam("ardo-test");
        if (!user)
            return;
        m_process.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
        m_process.setArguments(
            {QStringLiteral("--reuid=%1").arg(user->pw_uid), QStringLiteral("--regid=%1").arg(user->pw_gid),
             QStringLiteral("--clear-groups"),
             // The system's interpreter: one found on root's PATH may sit
             // where the other user cannot reach.
             QStringLiteral("--"),
             QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}),
             QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(kScript)});
        m_process.start();
        if (m_process.waitForReadyRead(10000))
            port = quint16(m_process.readLine().trimmed().toUInt());
    }
    ~OtherUsersListener() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // What it received, one line per connection. Other programs on this machine may
    // knock on any port too, so tests look for what they sent themselves.
    QByteArray received() {
        m_process.waitForReadyRead(200);
        m_received += m_process.readAll();
        return m_received;
    }
    quint16 port = 0;

private:
    static constexpr const char *kScript = "import socket\n"
                                           "s = socket.socket()\n"
                                           "s.bind(('127.0.0.1', 0))\n"
                                           "s.listen(8)\n"
                                           "print(s.getsockname()[1])\n"
                                           "while True:\n"
                                           "    c, _ = s.accept()\n"
                                           "    c.settimeout(1)\n"
                                           "    try:\n"
                                           "        print(repr(c.recv(4096)))\n"
                                           "    except OSError:\n"
                                           "        print('nothing')\n"
                                           "    c.close()\n";
    QProcess m_process;
    QByteArray m_received;
};

QList<listener::Listener> listenersInTables(quint16 port) {
    QList<listener::Listener> found;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile table(QString::fromLatin1(path));
        if (table.open(QIODevice::ReadOnly))
            found += listener::listenersIn(table.readAll(), port);
    }
    return found;
}

QList<quint64> inodesOf(const QList<listener::Listener> &listeners) {
    QList<quint64> inodes;
    for (const listener::Listener &l : listeners)
        inodes << l.inode;
    return inodes;
}

} // namespace

class LoopbackListenerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listenersInTheTables_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("found");
        QTest::newRow("127.0.0.1, listening") << tableLine("0100007F:1F90", "0A", 1000, 11) << 1;
        QTest::newRow("any address takes loopback connections too")
            << tableLine("00000000:1F90", "0A", 7, 12) << 1;
        QTest::newRow("another port") << tableLine("0100007F:1F91", "0A", 1000, 13) << 0;
        QTest::newRow("a connection, not a listener") << tableLine("0100007F:1F90", "01", 1000, 14) << 0;
        QTest::newRow("another loopback address") << tableLine("0200007F:1F90", "0A", 1000, 15) << 0;
        QTest::newRow("IPv6 any address")
            << tableLine("00000000000000000000000000000000:1F90", "0A", 7, 16) << 1;
        QTest::newRow("IPv6 mapped 127.0.0.1")
            << tableLine("0000000000000000FFFF00000100007F:1F90", "0A", 7, 17) << 1;
        QTest::newRow("IPv6 loopback is another address")
            << tableLine("00000000000000000000000001000000:1F90", "0A", 7, 18) << 0;
        QTest::newRow("header and garbage")
            << QByteArray(
                   "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\nxx\n")
            << 0;
    }
    void listenersInTheTables() {
        QFETCH(QByteArray, table);
        QFETCH(int, found);
        const QList<listener::Listener> listeners = listener::listenersIn(table, 0x1F90);
        QCOMPARE(int(listeners.size()), found);
        if (found == 1)
            QVERIFY(listeners.first().inode > 10 && listeners.first().uid >= 0);
    }

    // The kernel's answer names the same sockets as its tables: listeners on
    // 127.0.0.1, on any IPv6 address and on ::1 (which a connection to 127.0.0.1
    // never reaches), and none once they close.
    void kernelAnswerAgreesWithTheTables() {
        for (const QHostAddress &address :
             {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::AnyIPv6),
              QHostAddress(QHostAddress::LocalHostIPv6)}) {
            QTcpServer server;
            QVERIFY2(server.listen(address), qPrintable(server.errorString()));
            const quint16 port = server.serverPort();
            const QList<listener::Listener> tables = listenersInTables(port);
            QCOMPARE(tables.size(), address == QHostAddress(QHostAddress::LocalHostIPv6) ? 0 : 1);
            std::optional<QList<listener::Listener>> kernel = listener::kernelListenersOn(port);
            QVERIFY(kernel);
            QCOMPARE(inodesOf(*kernel), inodesOf(tables));
            for (const listener::Listener &l : *kernel)
                QCOMPARE(l.uid, qint64(getuid()));
            server.close();
            kernel = listener::kernelListenersOn(port);
            QVERIFY(kernel && kernel->isEmpty());
        }
    }

    // This process's own server is ours; named with another process it is not.
    void ownListenerIsUsed() {
        TinyHttpServer server;
        server.serve("/version", {200, "{}", "application/json"});
        QVERIFY(listener::loopbackPortIsOurs(server.port()));
        QVERIFY(listener::loopbackPortIsOurs(server.port(), QCoreApplication::applicationPid()));
        QProcess other;
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        QVERIFY(!listener::loopbackPortIsOurs(server.port(), other.processId()));
        other.kill();
        other.waitForFinished();

        LoopbackClient client;
        const LoopbackReply reply =
            QCoro::waitFor(client.send(QNetworkRequest(QUrl(server.base() + "/version"))));
        QCOMPARE(reply.status, 200);
        QVERIFY(!listener::loopbackPortIsOurs(0));
    }

    void anotherUsersListenerHearsNothing() {
        if (geteuid() != 0)
            QSKIP("starting a listener as another user needs root");
        OtherUsersListener squatter;
        QVERIFY2(squatter.port > 0, "the other user's listener did not start");
        QVERIFY(!listener::loopbackPortIsOurs(squatter.port));

        // The control API's secret is not sent.
        LoopbackClient client;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/version").arg(squatter.port)));
        request.setRawHeader("Authorization", "Bearer secret");
        const LoopbackReply reply = QCoro::waitFor(client.send(request));
        QVERIFY(!reply.answered());
        QVERIFY2(reply.error.contains(QLatin1String("nothing of ours")), qPrintable(reply.error));

        // A download that would go through the direct inbound goes straight out.
        LocalServer server;
        server.respond = [](const SeenRequest &) { return httpResponse(200, {}, "direct"); };
        setDirectPort(squatter.port);
        setDirectInboundInUse(true);
        const HttpResponse r = blockingWait(httpGet(server.url(QStringLiteral("/sub?token=t")), {}));
        QCOMPARE(r.body, QByteArray("direct"));
        const QByteArray heard = squatter.received();
        QVERIFY2(!heard.contains("secret") && !heard.contains("token=t"), heard.constData());
    }

    // While no core of ours runs the direct inbound is not used, even when something
    // of ours holds the port.
    void directInboundOnlyWhileTheCoreRuns() {
        LocalServer proxy;
        proxy.respond = [](const SeenRequest &) { return httpResponse(200, {}, "through the inbound"); };
        LocalServer server;
        server.respond = [](const SeenRequest &) { return httpResponse(200, {}, "direct"); };
        setDirectPort(proxy.port());
        setDirectInboundInUse(false);
        QCOMPARE(blockingWait(httpGet(server.url(QStringLiteral("/a")), {})).body, QByteArray("direct"));
        QCOMPARE(proxy.seen().size(), 0);
        setDirectInboundInUse(true);
        QCOMPARE(blockingWait(httpGet(server.url(QStringLiteral("/b")), {})).body,
                 QByteArray("through the inbound"));
        QCOMPARE(proxy.seen().size(), 1);
    }
};

QTEST_GUILESS_MAIN(LoopbackListenerTest)
#include "test_loopback_listener.moc"
