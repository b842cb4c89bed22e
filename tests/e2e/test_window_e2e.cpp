// The main window on the real core, pressed with real mouse events: the connect
// control through Loading to running with the time counting and back, the Nodes
// destination following the core, a tap on a node card switching the core's node and
// a tap on its figure testing that node only, the mode selector sending traffic past
// the proxies, and Exit from the tray leaving no core process.
#include "linux/tunnel_connection.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/await_task.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/main_window.h"
#include "support/process_state.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"
#include "ui/dashboard/dashboard_backend.h"
#include "ui/nodes/nodes_backend.h"
#include "ui/shell/tray.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

class WindowEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<ShadowsocksServer> m_proxy1, m_proxy2;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    MainWindow m_main;

    // What the core itself says, through its control API.
    std::string coreSays(const char *path, const char *key) {
        try {
            const auto doc = nlohmann::json::parse(
                QCoro::waitFor(m_store->coreHandler->clashApi()->httpGet(QString::fromLatin1(path)))
                    .toStdString());
            return doc.value(key, std::string());
        } catch (const std::exception &) {
            return {};
        }
    }
    QString coreMode() { return QString::fromStdString(coreSays("/configs", "mode")).toLower(); }
    std::string coreSelection() { return coreSays("/proxies/proxy", "now"); }
    QString connectLabel() { return m_main.item("connectButton")->property("label").toString(); }
    const NodeItem *shownNode(const QString &name) {
        for (const NodeItem &n : m_store->proxyNodes())
            if (n.name == name)
                return &n;
        return nullptr;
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
            "/sub", {200, subscriptionOf({m_proxy1->outbound("node-1"), m_proxy2->outbound("node-2")}),
                     "application/json"});

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        const QString started = startAgreedStore(*m_store);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(!addDownloadedProfile(*m_store, QString::fromLatin1(m_subscriptions->base() + "/sub"),
                                      QStringLiteral("e2e"))
                     .isEmpty());

        const QString opened = m_main.open(m_store.get(), {1200, 800});
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        m_main.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_main.window)); // the core is polled only then
    }

    void cleanupTestCase() {
        if (m_store)
            QCoro::waitFor(m_store->quit());
    }

    void connectControlRunsTheCore() {
        QCOMPARE(connectLabel(), QStringLiteral("Start"));
        QVERIFY(!m_main.item("destination3"));
        QList<CoreStatus> statuses;
        const auto recording = connect(m_store.get(), &GlobalProvider::coreStatusChanged, this,
                                       [&] { statuses << m_store->coreStatus(); });
        QVERIFY(m_main.click("connectButton"));
        QTRY_VERIFY(m_store->isLoadingProfile() || m_store->coreStatus() == CoreStatus::loading);
        QCOMPARE(connectLabel(), QStringLiteral("Loading"));
        // Pressing while busy does nothing: no second start, no stop.
        QVERIFY(m_main.click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::running, 30000);
        QVERIFY2(m_world.corePid() > 0, qPrintable(NoticeService::instance()->text()));
        disconnect(recording);
        // One connect (its stops before the start included), not two.
        QCOMPARE(statuses.count(CoreStatus::running), 1);
        QCOMPARE(statuses.last(), CoreStatus::running);
        QTRY_VERIFY_WITH_TIMEOUT(m_store->elapsedSeconds() >= 2, 10000);
        QCOMPARE(connectLabel(),
                 QStringLiteral("00:00:%1").arg(m_store->elapsedSeconds(), 2, 10, QLatin1Char('0')));
        QCOMPARE(MainWindow::accessibleName(m_main.item("connectButton")), connectLabel());
        QTRY_VERIFY(m_main.laidOut("destination3"));
        QVERIFY(m_main.shown("speedGraph"));
        QVERIFY(m_main.item("linksCell")->property("valueText").toString() != QLatin1String("-"));
    }

    void nodeCardSwitchesTheCore() {
        QVERIFY(m_main.click("destination3"));
        QTRY_VERIFY(m_main.shown("nodesPage"));
        QTRY_VERIFY_WITH_TIMEOUT(m_main.shown("node:node-2"), 10000);
        QVERIFY(m_main.closeNotice()); // the test desktop's system-proxy warning
        QVERIFY(m_main.click("node:node-2"));
        // Selected at once, before the core confirms.
        QCOMPARE(m_store->selectedNodeName(), QStringLiteral("node-2"));
        QVERIFY(m_main.item("node:node-2")->property("selected").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(coreSelection(), std::string("node-2"), 10000);
        const int before = m_proxy2->connectionsTo(m_world.host->hostPort());
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_proxy2->connectionsTo(m_world.host->hostPort()), before + 1);
        QCOMPARE(m_store->selectedNodeName(), QStringLiteral("node-2")); // the poll agrees
    }

    void figureTestsOnlyItsNode() {
        QVERIFY(shownNode(QStringLiteral("node-1")) && shownNode(QStringLiteral("node-2")));
        const int otherDelay = shownNode(QStringLiteral("node-2"))->delay;
        const QString selected = m_store->selectedNodeName();
        QSignalSpy changes(m_main.page<NodesBackend>("NodesBackend")->nodes(),
                           &QAbstractItemModel::dataChanged);
        QVERIFY(m_main.click("delay:node-1"));
        QTRY_VERIFY(changes.count() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!shownNode(QStringLiteral("node-1"))->isTesting, 15000);
        QCOMPARE(shownNode(QStringLiteral("node-2"))->delay, otherDelay);
        QVERIFY(!shownNode(QStringLiteral("node-2"))->isTesting);
        QCOMPARE(m_store->selectedNodeName(), selected); // the figure's tap did not switch
    }

    void directModeBypassesTheProxies() {
        m_store->setScreenIndex(0);
        QTRY_VERIFY(m_main.shown("mode2"));
        QVERIFY(m_main.click("mode2"));
        QTRY_COMPARE(m_store->routeType(), ClashModeType::direct);
        QVERIFY(m_main.item("mode2")->property("checked").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(coreMode(), QStringLiteral("direct"), 10000);
        const int via1 = m_proxy1->connectionsTo(m_world.host->hostPort());
        const int via2 = m_proxy2->connectionsTo(m_world.host->hostPort());
        const int served = m_world.host->requestCount();
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_world.host->requestCount(), served + 1);
        QCOMPARE(m_proxy1->connectionsTo(m_world.host->hostPort()), via1);
        QCOMPARE(m_proxy2->connectionsTo(m_world.host->hostPort()), via2);
        QVERIFY(m_main.click("mode0"));
        QTRY_COMPARE_WITH_TIMEOUT(coreMode(), QStringLiteral("rules"), 10000);
    }

    void stopFallsBackToHome() {
        m_store->setScreenIndex(3);
        QTRY_VERIFY(m_main.shown("nodesPage"));
        // The connect control is on the dashboard; stop as it does.
        m_main.page<DashboardBackend>("DashboardBackend")->pressConnect();
        QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::stopped, 15000);
        QCOMPARE(m_world.corePid(), qint64(0));
        QCOMPARE(m_store->screenIndex(), 0);
        QTRY_VERIFY(!m_main.item("destination3"));
        QTRY_COMPARE(connectLabel(), QStringLiteral("Start"));
        // Ignored while stopped: the choice is refused before any request is made.
        const ClashModeType before = m_store->routeType();
        QVERIFY(m_main.click("mode1"));
        QCOMPARE(m_store->routeType(), before);
    }

    // Last: Exit ends the event loop.
    void trayExitStopsTheCore() {
        QVERIFY(m_main.click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::running, 30000);
        const qint64 pid = m_world.corePid();
        QVERIFY(pid > 0);
        Tray tray(m_store.get());
        tray.setup();
        QVERIFY(tray.toolTip().startsWith(QStringLiteral("Ardo-VPN: Connected")));
        QAction *exit = tray.menu()->actions().at(2);
        QCOMPARE(exit->text(), QStringLiteral("Exit"));
        exit->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::stopped, 15000);
        QCOMPARE(m_world.corePid(), qint64(0));
        QTRY_VERIFY(!alive(pid));
    }
};

QTEST_MAIN(WindowEndToEndTest)
#include "test_window_e2e.moc"
