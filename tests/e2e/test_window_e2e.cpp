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
#include "support/two_node_window.h"
#include "ui/dashboard/dashboard_backend.h"
#include "ui/nodes/nodes_backend.h"
#include "ui/shell/tray.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

// Drives one window and one core through a whole session, each slot starting from the state the
// one before it left. The first connect leaves the core running for the node, figure and mode
// slots; the stop slot ends it, and the tray slot starts it again, so slots cannot be reordered or
// run singly without care. Most checks compare independent views of one fact: properties of the
// window's items, the store, the core's own API answers, and the connection counts of the proxies
// and web host.
class WindowEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    // Declared after m_world so that it is destroyed first, while the world still exists.
    TwoNodeWindow m_app;

    // What the core itself says, through its control API.
    std::string coreSays(const char *path, const char *key) {
        // A failed request, unparsable reply or value of the wrong type becomes an empty string,
        // so a QTRY check polling this simply asks again instead of ending the test with an
        // exception.
        try {
            const auto doc = nlohmann::json::parse(
                QCoro::waitFor(m_app.store->coreHandler->clashApi()->httpGet(QString::fromLatin1(path)))
                    .toStdString());
            return doc.value(key, std::string());
        } catch (const std::exception &) {
            return {};
        }
    }
    QString coreMode() { return QString::fromStdString(coreSays("/configs", "mode")).toLower(); }
    std::string coreSelection() { return coreSays("/proxies/proxy", "now"); }
    QString connectLabel() { return m_app.main.item("connectButton")->property("label").toString(); }
    // Null when no node has the name. Callers look the node up again for each check instead of
    // keeping the pointer, since the list may change while events run.
    const NodeItem *shownNode(const QString &name) {
        for (const NodeItem &n : m_app.store->proxyNodes())
            if (n.name == name)
                return &n;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString why = m_world.prepare();
        // The same text serves as skip reason and as failure message, so skipped() has to be asked
        // first; otherwise a reason to skip would be reported as a failure.
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString opened = m_app.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
    }

    void cleanupTestCase() { m_app.quit(); }

    void connectControlRunsTheCore() {
        QCOMPARE(connectLabel(), QStringLiteral("Start"));
        QVERIFY(!m_app.main.item("destination3"));
        QList<CoreStatus> statuses;
        // Records by signal because polling could miss a short-lived status between two looks.
        const auto recording = connect(m_app.store.get(), &GlobalProvider::coreStatusChanged, this,
                                       [&] { statuses << m_app.store->coreStatus(); });
        QVERIFY(m_app.main.click("connectButton"));
        QTRY_VERIFY(m_app.store->isLoadingProfile() || m_app.store->coreStatus() == CoreStatus::loading);
        QCOMPARE(connectLabel(), QStringLiteral("Loading"));
        // Pressing while busy does nothing: no second start, no stop.
        QVERIFY(m_app.main.click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app.store->coreStatus(), CoreStatus::running, 30000);
        QVERIFY2(m_world.corePid() > 0, qPrintable(NoticeService::instance()->text()));
        disconnect(recording);
        // One connect (its stops before the start included), not two.
        QCOMPARE(statuses.count(CoreStatus::running), 1);
        // Together with the count above, this shows that the second press did not queue a stop
        // either: running came once and nothing followed it.
        QCOMPARE(statuses.last(), CoreStatus::running);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.store->elapsedSeconds() >= 2, 10000);
        // The seconds are padded to two digits, so 2 gives "00:00:02". The fixed "00:00:" holds
        // only during the first minute.
        QCOMPARE(connectLabel(),
                 QStringLiteral("00:00:%1").arg(m_app.store->elapsedSeconds(), 2, 10, QLatin1Char('0')));
        QCOMPARE(MainWindow::accessibleName(m_app.main.item("connectButton")), connectLabel());
        QTRY_VERIFY(m_app.main.laidOut("destination3"));
        QVERIFY(m_app.main.shown("speedGraph"));
        QVERIFY(m_app.main.item("linksCell")->property("valueText").toString() != QLatin1String("-"));
    }

    void nodeCardSwitchesTheCore() {
        QVERIFY(m_app.main.click("destination3"));
        QTRY_VERIFY(m_app.main.shown("nodesPage"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app.main.shown("node:node-2"), 10000);
        QVERIFY(m_app.main.closeNotice()); // the test desktop's system-proxy warning
        QVERIFY(m_app.main.click("node:node-2"));
        // Selected at once, before the core confirms.
        QCOMPARE(m_app.store->selectedNodeName(), QStringLiteral("node-2"));
        QVERIFY(m_app.main.item("node:node-2")->property("selected").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(coreSelection(), std::string("node-2"), 10000);
        // The counter is cumulative, so the check is on the difference: exactly one more
        // connection to the web host through node-2 after the fetch.
        const int before = m_app.proxy2->connectionsTo(m_world.host->hostPort());
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_app.proxy2->connectionsTo(m_world.host->hostPort()), before + 1);
        QCOMPARE(m_app.store->selectedNodeName(), QStringLiteral("node-2")); // the poll agrees
    }

    void figureTestsOnlyItsNode() {
        QVERIFY(shownNode(QStringLiteral("node-1")) && shownNode(QStringLiteral("node-2")));
        const int otherDelay = shownNode(QStringLiteral("node-2"))->delay;
        const QString selected = m_app.store->selectedNodeName();
        // Created before the click so that the first change of the model cannot be missed.
        QSignalSpy changes(m_app.main.page<NodesBackend>("NodesBackend")->nodes(),
                           &QAbstractItemModel::dataChanged);
        QVERIFY(m_app.main.click("delay:node-1"));
        // Waits for a sign that the test began. Without it the next line could find isTesting
        // still false from before the click and pass at once.
        QTRY_VERIFY(changes.count() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!shownNode(QStringLiteral("node-1"))->isTesting, 15000);
        QCOMPARE(shownNode(QStringLiteral("node-2"))->delay, otherDelay);
        QVERIFY(!shownNode(QStringLiteral("node-2"))->isTesting);
        QCOMPARE(m_app.store->selectedNodeName(), selected); // the figure's tap did not switch
    }

    void directModeBypassesTheProxies() {
        m_app.store->setScreenIndex(0);
        QTRY_VERIFY(m_app.main.shown("mode2"));
        QVERIFY(m_app.main.click("mode2"));
        QTRY_COMPARE(m_app.store->routeType(), ClashModeType::direct);
        QVERIFY(m_app.main.item("mode2")->property("checked").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(coreMode(), QStringLiteral("direct"), 10000);
        const int via1 = m_app.proxy1->connectionsTo(m_world.host->hostPort());
        const int via2 = m_app.proxy2->connectionsTo(m_world.host->hostPort());
        const int served = m_world.host->requestCount();
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        // The arrival at the web host is awaited first; only then do unchanged proxy counts mean
        // that the request passed neither of them.
        QTRY_COMPARE(m_world.host->requestCount(), served + 1);
        QCOMPARE(m_app.proxy1->connectionsTo(m_world.host->hostPort()), via1);
        QCOMPARE(m_app.proxy2->connectionsTo(m_world.host->hostPort()), via2);
        // Puts rules mode back for the slots that follow, and waits until the core itself reports
        // it.
        QVERIFY(m_app.main.click("mode0"));
        QTRY_COMPARE_WITH_TIMEOUT(coreMode(), QStringLiteral("rules"), 10000);
    }

    void stopFallsBackToHome() {
        // Stops from the page that is about to disappear: destination3 goes away with the core, so
        // the store must return to screen 0.
        m_app.store->setScreenIndex(3);
        QTRY_VERIFY(m_app.main.shown("nodesPage"));
        // The connect control is on the dashboard; stop as it does.
        m_app.main.page<DashboardBackend>("DashboardBackend")->pressConnect();
        QTRY_COMPARE_WITH_TIMEOUT(m_app.store->coreStatus(), CoreStatus::stopped, 15000);
        QCOMPARE(m_world.corePid(), qint64(0));
        QCOMPARE(m_app.store->screenIndex(), 0);
        QTRY_VERIFY(!m_app.main.item("destination3"));
        QTRY_COMPARE(connectLabel(), QStringLiteral("Start"));
        // Ignored while stopped: the choice is refused before any request is made.
        const ClashModeType before = m_app.store->routeType();
        QVERIFY(m_app.main.click("mode1"));
        QCOMPARE(m_app.store->routeType(), before);
    }

    // Last: Exit ends the event loop.
    void trayExitStopsTheCore() {
        QVERIFY(m_app.main.click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app.store->coreStatus(), CoreStatus::running, 30000);
        // Kept from before the exit, because corePid() gives 0 afterwards and the process itself
        // must still be looked up.
        const qint64 pid = m_world.corePid();
        QVERIFY(pid > 0);
        Tray tray(m_app.store.get());
        tray.setup();
        QVERIFY(tray.toolTip().startsWith(QStringLiteral("Ardo-VPN: Connected")));
        // The action is taken by position; the text check below catches a changed menu order
        // before the wrong action is triggered.
        QAction *exit = tray.menu()->actions().at(2);
        QCOMPARE(exit->text(), QStringLiteral("Exit"));
        exit->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_app.store->coreStatus(), CoreStatus::stopped, 15000);
        QCOMPARE(m_world.corePid(), qint64(0));
        QTRY_VERIFY(!alive(pid));
    }
};

QTEST_MAIN(WindowEndToEndTest)
#include "test_window_e2e.moc"
