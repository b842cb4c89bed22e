// The real Ardo_VPN, started as a desktop starts it (its own start-up, a fresh home,
// English), driven only from outside: over the accessibility bus as a screen reader
// would and through a stand-in panel's tray menu. A subscription link adds a profile
// through "Add Config", Start connects (after the consent), the traffic passes the
// node, pressing another node's card moves it there, and Exit in the tray ends the
// program and its core. Any QML warning on its standard error fails the test.
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/tiny_http_server.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

namespace {

const QString kProbe = QStringLiteral(ARDO_SOURCE_DIR "/tests/support/atspi/atspi_probe.py");
const QString kTrayHost = QStringLiteral(ARDO_SOURCE_DIR "/tests/support/tray_host.py");

} // namespace

class ProgramEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<ShadowsocksServer> m_proxy1, m_proxy2;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    QTemporaryDir m_home;
    QProcess m_tray;
    QProcess m_program;

    // Runs the accessibility probe on the program; true when it succeeded.
    bool probe(const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("/usr/bin/python3"),
                QStringList{kProbe, args.first(), QString::number(m_program.processId())} + args.mid(1));
        // The test's own servers answer from this event loop meanwhile.
        return QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 90000) &&
               p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool press(const QString &name, const QString &role, int seconds = 15) {
        return probe({QStringLiteral("press"), name, QStringLiteral("--role"), role,
                      QStringLiteral("--timeout"), QString::number(seconds)});
    }
    bool shown(const QString &name, const QString &role, int seconds = 15) {
        return probe({QStringLiteral("wait"), name, QStringLiteral("--role"), role,
                      QStringLiteral("--timeout"), QString::number(seconds)});
    }
    // One command to the stand-in panel, and its answer.
    QByteArray tray(const QByteArray &command) {
        m_tray.write(command + '\n');
        if (!QTest::qWaitFor([this] { return m_tray.canReadLine(); }, 10000))
            return {};
        return m_tray.readLine().trimmed();
    }
    int requestsFor(const QByteArray &path) const {
        int n = 0;
        for (const auto &r : m_subscriptions->requests())
            n += r.path == path;
        return n;
    }
    int connectionsThroughProxies() {
        return m_proxy1->connectionsTo(m_world.host->hostPort()) +
               m_proxy2->connectionsTo(m_world.host->hostPort());
    }
    // Cores started for this program: their command lines name its fresh home.
    int coresOfTheProgram() {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), m_home.path()});
        pgrep.waitForFinished(10000);
        return int(pgrep.readAllStandardOutput().count('\n'));
    }

private Q_SLOTS:
    void initTestCase() {
        const QString why = m_world.prepare();
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_proxy1 = std::make_unique<ShadowsocksServer>();
        m_proxy2 = std::make_unique<ShadowsocksServer>();
        QVERIFY2(m_proxy1->ok() && m_proxy2->ok(), "proxy servers did not start");
        m_subscriptions = std::make_unique<TinyHttpServer>();
        m_subscriptions->serve(
            "/sub", {200, subscriptionOf({m_proxy1->outbound("node-one"), m_proxy2->outbound("node-two")}),
                     "application/json"});

        // The panel is there before the program, as on a desktop.
        m_tray.start(QStringLiteral("/usr/bin/python3"), {kTrayHost});
        QVERIFY(QTest::qWaitFor([this] { return m_tray.canReadLine(); }, 10000));
        QCOMPARE(m_tray.readLine().trimmed(), QByteArray("ready"));

        // A fresh home; the outside services ConnectWorld put on loopback come along.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *dir : {"home", "config", "data", "cache", "runtime"})
            QVERIFY(QDir(m_home.path()).mkpath(QLatin1String(dir)));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")), QFileDevice::Permissions(0x7700));
        env.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LANGUAGE"));
        // The accessibility bus is up before the program, as a desktop starts it at login.
        QProcess a11y;
        a11y.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"),
                                            QStringLiteral("--dest"), QStringLiteral("org.a11y.Bus"),
                                            QStringLiteral("--object-path"), QStringLiteral("/org/a11y/bus"),
                                            QStringLiteral("--method"), QStringLiteral("org.a11y.Bus.GetAddress")});
        QVERIFY(a11y.waitForFinished(30000) && a11y.exitCode() == 0);
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(QStringLiteral(ARDO_PROGRAM), {linkTo(m_subscriptions->base() + "/sub", "Linked")});
        QVERIFY(m_program.waitForStarted());
        QVERIFY(QTest::qWaitFor([this] { return m_tray.canReadLine(); }, 30000));
        QVERIFY(m_tray.readLine().startsWith("registered "));
    }

    void cleanupTestCase() {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
        m_tray.closeWriteChannel();
        if (!m_tray.waitForFinished(5000))
            m_tray.kill();
    }

    void linkAddsTheProfile() {
        // The link opened "Add Config" with its address; Save downloads it.
        QVERIFY(shown(QStringLiteral("Save"), QStringLiteral("push button"), 30));
        QCOMPARE(requestsFor("/sub"), 0);
        QVERIFY(press(QStringLiteral("Save"), QStringLiteral("push button")));
        QVERIFY(shown(QStringLiteral("Linked"), QStringLiteral("push button"), 30));
        QCOMPARE(requestsFor("/sub"), 1);
    }

    void startConnectsAndCarriesTheTraffic() {
        QVERIFY(press(QStringLiteral("Home"), QStringLiteral("page tab")));
        QVERIFY(press(QStringLiteral("Start"), QStringLiteral("push button")));
        // A fresh machine asks once before the tunnel profile is installed; then Start again.
        QVERIFY(press(QStringLiteral("Agree"), QStringLiteral("push button"), 30));
        QVERIFY(press(QStringLiteral("Start"), QStringLiteral("push button"), 30));
        // Nodes is offered only while the core runs.
        QVERIFY(shown(QStringLiteral("Nodes"), QStringLiteral("page tab"), 60));
        QCOMPARE(coresOfTheProgram(), 1);
        const int before = connectionsThroughProxies();
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        QTRY_COMPARE(connectionsThroughProxies(), before + 1);
    }

    void pressingANodeMovesTheTraffic() {
        QVERIFY(press(QStringLiteral("Nodes"), QStringLiteral("page tab")));
        for (const auto &[name, proxy] :
             {std::pair{"node-two", m_proxy2.get()}, std::pair{"node-one", m_proxy1.get()}}) {
            QVERIFY(press(QString::fromLatin1(name), QStringLiteral("push button"), 30));
            // The card's check mark follows the core's selection once it has switched.
            const int before = proxy->connectionsTo(m_world.host->hostPort());
            QTRY_VERIFY_WITH_TIMEOUT(fetchThroughMixed(m_world.host->url()) == NetnsHost::kBody &&
                                         proxy->connectionsTo(m_world.host->hostPort()) > before,
                                     15000);
        }
    }

    void trayExitEndsProgramAndCore() {
        QCOMPARE(tray("click Exit"), QByteArray("clicked"));
        QVERIFY(QTest::qWaitFor([this] { return m_program.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
        QTRY_COMPARE(coresOfTheProgram(), 0);
        QCOMPARE(fetchThroughMixed(m_world.host->url()), QByteArray());
    }

    // Last: every page it showed bound without a complaint from the engine.
    void noQmlWarnings() {
        const QString errors = QString::fromUtf8(m_program.readAllStandardError());
        const QRegularExpression qmlWarning(
            QStringLiteral(R"((qrc:|\.qml:\d+|TypeError|ReferenceError|Unable to assign|QML \w+:))"));
        QStringList warnings;
        for (const QString &line : errors.split(QLatin1Char('\n')))
            if (qmlWarning.match(line).hasMatch())
                warnings << line;
        QCOMPARE(warnings, QStringList());
    }
};

QTEST_GUILESS_MAIN(ProgramEndToEndTest)
#include "test_program_e2e.moc"
