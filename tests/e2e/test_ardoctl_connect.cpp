// ardoctl connect as a script uses it: the real binary, the real core, a node
// document in a file, a private state directory.
#include "support/core_fixture.h"
#include "support/local_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace ardo::test;

class ArdoctlConnectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RuleSetServer> m_ruleSets;
    std::unique_ptr<ShadowsocksServer> m_proxy;
    QTemporaryDir m_dir;

    QString nodeFile() {
        const QString path = m_dir.filePath(QStringLiteral("nodes.json"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(nlohmann::ordered_json{
            {"outbounds", nlohmann::ordered_json::array({m_proxy->outbound(
                              "node-1")})}}.dump()));
        return path;
    }

    // The next status line on standard output, as JSON.
    static QJsonObject nextLine(QProcess &p) {
        if (!QTest::qWaitFor([&p] { return p.canReadLine(); }, 30000))
            return {};
        return QJsonDocument::fromJson(p.readLine()).object();
    }

private Q_SLOTS:
    // Exit codes and bad sources need no privilege; connecting does (the tunnel
    // manager runs the core as root here), and those cases skip without it.
    void initTestCase() {
        keepEndpointsOnLoopback();
        m_ruleSets = std::make_unique<RuleSetServer>();
        QVERIFY(m_ruleSets->ok());
        m_proxy = std::make_unique<ShadowsocksServer>();
        QVERIFY(m_proxy->ok());
    }

    void withoutTerminalOrYesExitsThree() {
        QProcess p;
        p.start(QStringLiteral(ARDOCTL_PATH),
                {QStringLiteral("connect"), nodeFile(), QStringLiteral("--state"),
                 m_dir.filePath(QStringLiteral("s1")), QStringLiteral("--no-mixed")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 3);
    }

    void connectsCommandsAndStops() {
        if (geteuid() != 0)
            QSKIP("the tunnel manager runs the core as root here");
        QProcess p;
        p.start(QStringLiteral(ARDOCTL_PATH),
                {QStringLiteral("connect"), nodeFile(), QStringLiteral("--state"),
                 m_dir.filePath(QStringLiteral("s2")), QStringLiteral("--no-mixed"),
                 QStringLiteral("--yes")});
        QVERIFY(p.waitForStarted());
        QJsonObject line = nextLine(p);
        QVERIFY2(line.value(QStringLiteral("status")).toString() == QLatin1String("running"),
                 p.readAllStandardError().constData());
        QCOMPARE(line.value(QStringLiteral("mode")).toString(), QStringLiteral("rules"));

        p.write("mode direct\n");
        QVERIFY(QTest::qWaitFor(
            [&] { return nextLine(p).value(QStringLiteral("mode")).toString() == "direct"; }, 30000));
        p.write("test\n");
        QVERIFY(QTest::qWaitFor([&] { return nextLine(p).contains(QStringLiteral("latencies")); }, 30000));

        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // Where the network silently drops the service's bootstrap pages, each page runs
    // into its time-out one after another; connecting does not wait for them.
    void connectsWhileServicePagesHang() {
        if (geteuid() != 0)
            QSKIP("the tunnel manager runs the core as root here");
        LocalServer dropping(LocalServer::Mode::Hold);
        QStringList pages;
        for (int i = 0; i < 10; ++i)
            pages << dropping.url(QStringLiteral("/simple/%1/").arg(i)).toString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ARDO_BOOTSTRAP_INDEX_URLS"), pages.join(QLatin1Char(' ')));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ARDOCTL_PATH),
                {QStringLiteral("connect"), nodeFile(), QStringLiteral("--state"),
                 m_dir.filePath(QStringLiteral("s5")), QStringLiteral("--no-mixed"),
                 QStringLiteral("--yes")});
        QVERIFY(p.waitForStarted());
        const QJsonObject line = nextLine(p);
        QVERIFY2(line.value(QStringLiteral("status")).toString() == QLatin1String("running"),
                 p.readAllStandardError().constData());
        // Running while the pages still hang: not all of them have even been asked for.
        QVERIFY(dropping.connections() < pages.size());
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
    }

    // In a network namespace of its own the machine has no connection but loopback:
    // connecting says so instead of starting the core.
    void withoutANetworkConnectionSaysSo() {
        if (geteuid() != 0)
            QSKIP("the tunnel manager runs the core as root here");
        QProcess p;
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("--net"), QStringLiteral(ARDOCTL_PATH), QStringLiteral("connect"), nodeFile(),
                 QStringLiteral("--state"), m_dir.filePath(QStringLiteral("s4")),
                 QStringLiteral("--no-mixed"), QStringLiteral("--yes")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("Please Enable Local Network."));
    }

    void badSourceFails() {
        QProcess p;
        p.start(QStringLiteral(ARDOCTL_PATH),
                {QStringLiteral("connect"), m_dir.filePath(QStringLiteral("missing.json")),
                 QStringLiteral("--state"), m_dir.filePath(QStringLiteral("s3")), QStringLiteral("--yes")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(!p.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ArdoctlConnectTest)
#include "test_ardoctl_connect.moc"
