// The desktop's proxy settings as an ordinary user has them (GNOME's, in a keyfile):
// connecting points them at the mixed port and a clean stop puts them back; a core
// killed while the front-end lives is repaired by the front-end within 2 s; a run
// killed together with its core is repaired by the program's next start, without
// connecting, and only where the settings still point at that port. Runs as the
// ordinary test account inside scripts/wayland-session (the core refuses to touch the
// desktop's proxy as root).
#include "platform/app_paths.h"
#include "support/core_fixture.h"
#include "support/process_state.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace ardo;
using namespace ardo::test;

class DesktopProxyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RuleSetServer> m_ruleSets;
    std::unique_ptr<ShadowsocksServer> m_proxy;
    QTemporaryDir m_dir;
    QString m_nodes;

    static QString gsettings(const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("gsettings"), args);
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return QStringLiteral("(gsettings failed: %1)").arg(QString::fromUtf8(p.readAllStandardError()));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString mode() {
        return gsettings(
            {QStringLiteral("get"), QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode")});
    }

    // ardoctl connect with the mixed inbound, in the session's own folders (those the
    // program uses too), until it reports the core running.
    bool connectFrontEnd(QProcess &frontEnd) {
        frontEnd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        frontEnd.start(QStringLiteral(ARDOCTL_PATH),
                       {QStringLiteral("connect"), m_nodes, QStringLiteral("--yes")});
        if (!QTest::qWaitFor([&] { return frontEnd.canReadLine(); }, 60000))
            return false;
        return frontEnd.readLine().contains("\"status\":\"running\"");
    }
    // The core that front-end runs: its only child.
    static qint64 coreOf(const QProcess &frontEnd) {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(frontEnd.processId())});
        pgrep.waitForFinished(10000);
        return pgrep.readAllStandardOutput().trimmed().toLongLong();
    }
    // Where a run notes the port it pointed the desktop at (the program's group folder).
    static QString marker() { return paths::groupDir() + QStringLiteral("/desktop_proxy_port"); }
    static bool killAndWait(QProcess &process) {
        ::kill(pid_t(process.processId()), SIGKILL);
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(geteuid() != 0, "runs as an ordinary user (scripts/wayland-session)");
        // The program's own folders, as ardoctl and Ardo_VPN find them.
        QCoreApplication::setApplicationName(QStringLiteral("Ardo-VPN"));
        QCoreApplication::setOrganizationName(QStringLiteral("ArdoVPN"));
        // GNOME's settings in a file of the session's own, as without a running dconf.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        QCOMPARE(mode(), QStringLiteral("'none'"));
        keepEndpointsOnLoopback();
        m_ruleSets = std::make_unique<RuleSetServer>();
        QVERIFY(m_ruleSets->ok());
        m_proxy = std::make_unique<ShadowsocksServer>();
        QVERIFY(m_proxy->ok());
        m_nodes = m_dir.filePath(QStringLiteral("nodes.json"));
        QFile nodes(m_nodes);
        QVERIFY(nodes.open(QIODevice::WriteOnly));
        nodes.write(QByteArray::fromStdString(nlohmann::ordered_json{
            {"outbounds", nlohmann::ordered_json::array({m_proxy->outbound(
                              "node-1")})}}.dump()));
    }

    void connectSetsItAndACleanStopGivesItBack() {
        QProcess frontEnd;
        QVERIFY(connectFrontEnd(frontEnd));
        QCOMPARE(mode(), QStringLiteral("'manual'"));
        QCOMPARE(gsettings({"get", "org.gnome.system.proxy.http", "port"}),
                 QString::number(kMixedInboundPort));
        ::kill(pid_t(frontEnd.processId()), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return frontEnd.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(mode(), QStringLiteral("'none'"));
    }

    void aKilledCoreIsRepairedByTheFrontEnd() {
        QProcess frontEnd;
        QVERIFY(connectFrontEnd(frontEnd));
        QCOMPARE(mode(), QStringLiteral("'manual'"));
        const qint64 core = coreOf(frontEnd);
        QVERIFY(core > 0);
        ::kill(pid_t(core), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("'none'"), 2000);
        frontEnd.kill();
        frontEnd.waitForFinished(10000);
    }

    void aRunKilledWithItsCoreIsRepairedAtTheNextStart_data() {
        QTest::addColumn<bool>("userChangedIt");
        QTest::newRow("still our port: set back") << false;
        QTest::newRow("the user's own proxy since: left alone") << true;
    }
    void aRunKilledWithItsCoreIsRepairedAtTheNextStart() {
        QFETCH(bool, userChangedIt);
        QProcess frontEnd;
        QVERIFY(connectFrontEnd(frontEnd));
        const qint64 core = coreOf(frontEnd);
        QVERIFY(core > 0);
        // Both die, the front-end without a chance to see its core go.
        ::kill(pid_t(frontEnd.processId()), SIGSTOP);
        ::kill(pid_t(core), SIGKILL);
        QTRY_VERIFY(!alive(core));
        QVERIFY(killAndWait(frontEnd));
        QCOMPARE(mode(), QStringLiteral("'manual'"));
        QVERIFY(QFile::exists(marker()));
        if (userChangedIt)
            QCOMPARE(gsettings({"set", "org.gnome.system.proxy.http", "port", "3128"}), QString());

        // The program starts; nobody connects.
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(ARDO_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        // The start looks, repairs where it should, and forgets the port either way.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(marker()), 15000);
        if (userChangedIt) {
            QCOMPARE(mode(), QStringLiteral("'manual'"));
            QCOMPARE(gsettings({"get", "org.gnome.system.proxy.http", "port"}), QStringLiteral("3128"));
            gsettings({"set", "org.gnome.system.proxy", "mode", "none"});
        } else {
            QCOMPARE(mode(), QStringLiteral("'none'"));
        }
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
    }
};

QTEST_GUILESS_MAIN(DesktopProxyTest)
#include "test_desktop_proxy.moc"
