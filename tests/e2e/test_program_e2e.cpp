// The real Ardo_VPN, started as a desktop starts it (its own start-up, a fresh home,
// English), driven only from outside: over the accessibility bus as a screen reader
// would and through a stand-in panel's tray menu. A subscription link adds a profile
// through "Add Config", Start connects (after the consent), the traffic passes the
// node, pressing another node's card moves it there, and Exit in the tray ends the
// program and its core. Any QML warning on its standard error fails the test.
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/real_program.h"
#include "support/tiny_http_server.h"

#include <QTest>

using namespace ardo;
using namespace ardo::test;

class ProgramEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<ShadowsocksServer> m_proxy1, m_proxy2;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    RealProgram m_program;

    bool press(const QString &name, const QString &role, int seconds = 15) {
        return m_program.press(name, role, seconds);
    }
    bool shown(const QString &name, const QString &role, int seconds = 15) {
        return m_program.shown(name, role, seconds);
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
        const QString started = m_program.start({linkTo(m_subscriptions->base() + "/sub", "Linked")});
        QVERIFY2(started.isEmpty(), qPrintable(started));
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
        QCOMPARE(m_program.cores(), 1);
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
        QVERIFY(m_program.exitFromTray());
        QTRY_COMPARE(m_program.cores(), 0);
        QCOMPARE(fetchThroughMixed(m_world.host->url()), QByteArray());
    }

    // Last: every page it showed bound without a complaint from the engine.
    void noQmlWarnings() { QCOMPARE(m_program.qmlWarnings(), QStringList()); }
};

QTEST_GUILESS_MAIN(ProgramEndToEndTest)
#include "test_program_e2e.moc"
