// Connecting as the pages do: a subscription served over HTTP becomes a profile, the
// first connect asks for consent and installs the tunnel profile, the second starts
// the real core. Traffic to the test host in its own network namespace is checked at
// the proxy servers; the routing mode, node switching, latency tests, refresh while
// connected, a core killed from outside and quitting are exercised on the real core.
#include "base/constants.h"
#include "linux/tunnel_connection.h"
#include "profiles/template.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/await_task.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/node_names.h"
#include "support/process_state.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace ardo;
using namespace ardo::test;
using namespace std::chrono_literals;

// The test slots run in the order they are declared and form one session: they share the store,
// the profile and usually a running core. subscriptionBecomesProfile sets m_profile,
// firstConnectInstallsThenSecondStarts leaves the core running, and the slots after it use that
// core until coreKilledFromOutsideIsNoticed kills it. A slot that changes the routing mode, the
// filter or the language puts it back, because later slots compare node lists and traffic counts
// that depend on them. Moving a slot means checking what state it inherits and what it leaves
// behind.
class ConnectEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    // Behind node-1 and node-2. Their connection counts are the evidence of which route a request
    // took. After the refresh test m_proxy1 also serves node-3.
    std::unique_ptr<ShadowsocksServer> m_proxy1, m_proxy2;
    // Borrowed from m_world.host, which keeps ownership. It stays null if initTestCase skips or
    // fails early.
    NetnsHost *m_host = nullptr;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    // Declared before m_store, so it is destroyed after it: members go in reverse order.
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    // The store owns the item once it is added. The QPointer turns null if the item is deleted,
    // which the QVERIFY(m_profile) check relies on.
    QPointer<ProfileItem> m_profile;

    // Calling this again replaces the body at /sub, so the next refresh downloads the new node
    // list. The headers are what subscriptionBecomesProfile checks on the profile: total is 1024 *
    // 1024 * 1024 bytes, expire is the start of the year 2100 in UTC as Unix seconds, and the file
    // name becomes the profile's name.
    void serveSubscription(const QByteArray &body) {
        m_subscriptions->serve("/sub", {200, body, "application/json"});
        m_subscriptions->setHeaders(
            "/sub",
            {"subscription-userinfo: upload=1; download=2; total=1073741824; expire=4102444800",
             "profile-update-interval: 24", "content-disposition: attachment; filename=\"e2e nodes.json\""});
    }

private Q_SLOTS:
    void initTestCase() {
        // The text may be a reason to skip or an error, so skipped() has to be asked before a
        // non-empty text counts as a failure.
        const QString why = m_world.prepare();
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_host = m_world.host.get();
        m_proxy1 = std::make_unique<ShadowsocksServer>();
        m_proxy2 = std::make_unique<ShadowsocksServer>();
        QVERIFY2(m_proxy1->ok() && m_proxy2->ok(), "proxy servers did not start");
        m_subscriptions = std::make_unique<TinyHttpServer>();
        // The proxies must exist first, since the subscription body is built from their outbound
        // descriptions.
        serveSubscription(subscriptionOf({m_proxy1->outbound("node-1"), m_proxy2->outbound("node-2")}));

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        // init() is a coroutine. waitFor spins an event loop until it is done, so the checks below
        // see the finished start-up.
        QCoro::waitFor(m_store->init());
        QVERIFY(m_store->isInitialized());
        QCOMPARE(m_store->coreStatus(), CoreStatus::stopped);
    }

    void cleanupTestCase() {
        // Qt Test calls this slot even when initTestCase skipped or failed, and then there may be
        // no store.
        if (m_store)
            QCoro::waitFor(m_store->quit());
        m_store.reset();
    }

    // The profile editor's path: refresh once, then add.
    void subscriptionBecomesProfile() {
        // The name is left empty so that the one from the content-disposition header is taken.
        // With a name given here, the check on "e2e nodes.json" would prove nothing.
        auto profile = std::make_unique<ProfileItem>(QString::fromLatin1(m_subscriptions->base() + "/sub"),
                                                     QString(), ProfileContentType::remote);
        QCOMPARE(waitError(profile->update(false, m_store->language())), QString());
        QCOMPARE(profile->name(), QStringLiteral("e2e nodes.json"));
        QCOMPARE(profile->total, qint64(1073741824));
        QCOMPARE(profile->expiredDate, qint64(4102444800));
        QCOMPARE(profile->updateInterval, qint64(24));
        QCOMPARE(profile->nodes.size(), std::size_t(2));
        QCOMPARE(profile->profileType, ProfileType::singBox);
        // Taken before the move, after which the unique_ptr is empty.
        m_profile = profile.get();
        m_store->addProfile(std::move(profile));
    }

    // The first enable() is expected to fail: it asks for consent and installs the tunnel profile,
    // but no core runs, hence the process id 0. Only the second call starts the core.
    void firstConnectInstallsThenSecondStarts() {
        QVERIFY(m_profile);
        int asked = 0;
        connect(m_store->consentQuestion(), &PendingQuestion::asked, this, [&] {
            ++asked;
            m_store->consentQuestion()->answer(true);
        });
        const auto first = waitOutcome(m_store->enable());
        QVERIFY(first.value && first.value->isFailure());
        QCOMPARE(asked, 1);
        QCOMPARE(m_world.corePid(), qint64(0));
        QTRY_VERIFY(!QCoro::waitFor(m_store->coreHandler->isVPNInstalled()).isFailure());

        // Created after the first attempt, so it counts just the status changes of the second.
        QSignalSpy statuses(m_store.get(), &GlobalProvider::coreStatusChanged);
        const auto second = waitOutcome(m_store->enable());
        QVERIFY2(second.value && !second.value->isFailure(), qPrintable(NoticeService::instance()->text()));
        // Still one: consent given on the first attempt is not asked for again.
        QCOMPARE(asked, 1);
        QCOMPARE(m_store->coreStatus(), CoreStatus::running);
        QVERIFY(m_world.corePid() > 0);
        QVERIFY(statuses.count() >= 2); // loading, then running
        QTRY_VERIFY_WITH_TIMEOUT(m_store->elapsedSeconds() >= 2, 10000);
    }

    void nodesAppearAndFollowTheCore() {
        // The list may fill in after enable() has returned, so it is polled. The group comes
        // first, then the nodes in subscription order.
        QTRY_COMPARE_WITH_TIMEOUT(names(m_store->proxyNodes()),
                                  (QStringList{"autoSelect", "node-1", "node-2"}), 10000);
        QCOMPARE(m_store->selectedNodeName(), QStringLiteral("autoSelect"));
    }

    // The selection starts at autoSelect, so node-2 and then node-1 are both real changes. It ends
    // on node-1.
    void switchingMovesTraffic() {
        for (const char *name : {"node-2", "node-1"}) {
            NodeItem target;
            target.name = QString::fromLatin1(name);
            QCoro::waitFor(m_store->switchNode(target));
            QTRY_COMPARE_WITH_TIMEOUT(m_store->selectedNodeName(), target.name, 10000);
            ShadowsocksServer *via = target.name == QLatin1String("node-1") ? m_proxy1.get() : m_proxy2.get();
            ShadowsocksServer *other = via == m_proxy1.get() ? m_proxy2.get() : m_proxy1.get();
            // The counts add up over the whole run, so each round compares with its own starting
            // values: the chosen proxy must gain exactly one connection and the other none.
            const int before = via->connectionsTo(m_host->hostPort());
            const int otherBefore = other->connectionsTo(m_host->hostPort());
            QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
            QTRY_COMPARE(via->connectionsTo(m_host->hostPort()), before + 1);
            QCOMPARE(other->connectionsTo(m_host->hostPort()), otherBefore);
        }
    }

    // The core's latency endpoints ignore a plain-http probe address and use their own
    // https default, which no test may reach: every member comes back without a value
    // (-2). This checks the whole round trip: the request, the reply and the re-filter.
    void latencyTestKeepsGroupFirst() {
        QCoro::waitFor(m_store->updateAllDelay());
        QCOMPARE(m_store->proxyNodes().first().name, QStringLiteral("autoSelect"));
        for (const NodeItem &n : m_store->proxyNodes()) {
            QCOMPARE(n.delay, -2);
            QVERIFY(!n.isTesting);
        }
        // All rows have delay -2 here, the group included. The filter drops node-1 and node-2 for
        // it but keeps the group, so autoSelect alone remains.
        m_store->setFilterTimeout(true);
        QTRY_COMPARE(names(m_store->proxyNodes()), QStringList{"autoSelect"});
        // The refresh test expects the complete list of names, so the filter must not stay on.
        m_store->setFilterTimeout(false);
    }

    void directModeBypassesTheProxies() {
        QCoro::waitFor(m_store->changeRouteMode(ClashModeType::direct));
        QCOMPARE(m_store->routeType(), ClashModeType::direct);
        const int via1 = m_proxy1->connectionsTo(m_host->hostPort());
        const int via2 = m_proxy2->connectionsTo(m_host->hostPort());
        // Unchanged proxy counts alone would also fit a request that never got out. The host's own
        // count going up by one shows that it arrived directly.
        const int served = m_host->requestCount();
        QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_host->requestCount(), served + 1);
        QCOMPARE(m_proxy1->connectionsTo(m_host->hostPort()), via1);
        QCOMPARE(m_proxy2->connectionsTo(m_host->hostPort()), via2);
        // modeLentToAPaymentComesBack begins by checking that the mode is rules.
        QCoro::waitFor(m_store->changeRouteMode(ClashModeType::rules));
    }

    // The payment flow lends the running core to direct mode. Whether the program
    // quits or the core dies before it is given back, the next start routes by the
    // chosen mode again (the core would restore direct from its cache file).
    void modeLentToAPaymentComesBack_data() {
        // Each row runs the whole test once and ends with the core connected again, which the
        // second row needs as its starting point.
        QTest::addColumn<bool>("crash");
        QTest::newRow("quit") << false;
        QTest::newRow("core killed") << true;
    }
    void modeLentToAPaymentComesBack() {
        QFETCH(bool, crash);
        QCOMPARE(m_store->routeType(), ClashModeType::rules);
        // Despite its name, this leaves the core process alive in direct mode; the crash row goes
        // on to kill that very process.
        QVERIFY(!QCoro::waitFor(m_store->tryStopCore()).isFailure());
        if (crash) {
            ::kill(static_cast<pid_t>(m_world.corePid()), SIGKILL);
            // Wait until the store has noticed the death, so that enable() below starts from the
            // stopped status.
            QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::stopped, 30000);
        } else {
            QVERIFY(!QCoro::waitFor(m_store->quit()).isFailure());
        }
        const auto r = waitOutcome(m_store->enable());
        QVERIFY2(r.value && !r.value->isFailure(), qPrintable(NoticeService::instance()->text()));
        // The sum of both proxies, because the node chosen after the restart does not matter here.
        // In rules mode it grows by one; had direct mode come back, it would stay the same.
        const auto viaProxies = [this] {
            return m_proxy1->connectionsTo(m_host->hostPort()) + m_proxy2->connectionsTo(m_host->hostPort());
        };
        const int before = viaProxies();
        QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
        QTRY_COMPARE(viaProxies(), before + 1);
    }

    void refreshWhileConnectedRestartsWithNewNodes() {
        serveSubscription(subscriptionOf(
            {m_proxy1->outbound("node-1"), m_proxy2->outbound("node-2"), m_proxy1->outbound("node-3")}));
        // A different process id afterwards proves that the core was really restarted with the new
        // list.
        const qint64 before = m_world.corePid();
        const auto r = waitOutcome(m_store->updateProfile(m_profile));
        QVERIFY(r.value && !r.value->isFailure());
        QCOMPARE(m_store->coreStatus(), CoreStatus::running);
        QVERIFY(m_world.corePid() > 0 && m_world.corePid() != before);
        QTRY_COMPARE_WITH_TIMEOUT(names(m_store->proxyNodes()),
                                  (QStringList{"autoSelect", "node-1", "node-2", "node-3"}), 10000);
    }

    void dueProfileWhoseDownloadFailsStillConnects() {
        m_subscriptions->serve("/sub", {500, "broken", "text/plain"});
        // Three days is 72 hours, well past the 24-hour update interval from the header, so
        // enable() finds the profile due and runs into the 500 answer. The three nodes from the
        // last good download must survive that.
        m_profile->lastUpdate = QDateTime::currentDateTime().addDays(-3);
        const auto r = waitOutcome(m_store->enable());
        QVERIFY2(r.value && !r.value->isFailure(), qPrintable(NoticeService::instance()->text()));
        QCOMPARE(m_store->coreStatus(), CoreStatus::running);
        QCOMPARE(m_profile->nodes.size(), std::size_t(3));
    }

    void coreKilledFromOutsideIsNoticed() {
        // Relies on the core left running by the previous test. Nothing is called on the store
        // after the kill: it has to find out by itself.
        const qint64 pid = m_world.corePid();
        QVERIFY(pid > 0);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::stopped, 30000);
    }

    void badNodeFailsToStartInTheChosenLanguage() {
        // A node the core cannot use (an unknown cipher): the core refuses to start.
        auto bad = ojson::parse(R"({"outbounds":[{"type":"shadowsocks","tag":"bad","server":"127.0.0.1",
            "server_port":9,"method":"no-such-cipher","password":"x"}]})");
        // The nodes are passed in directly, next to the same document as content, as no download
        // fills them in for this profile.
        ProfileFields f;
        f.nodes = bad["outbounds"];
        auto local = std::make_unique<ProfileItem>(QString::fromStdString(bad.dump()), QStringLiteral("bad"),
                                                   ProfileContentType::local, std::move(f));
        // Copied before the move; it is needed to select the profile and to remove it at the end.
        const QString id = local->id();
        m_store->addProfile(std::move(local));
        m_store->setUsingProfileId(id);
        // Set before enable(), so that the failure notice is produced in this language. Only the
        // start of the text is compared, which leaves room for details after it.
        m_store->setLanguage(QStringLiteral("zh_HK"));
        const auto r = waitOutcome(m_store->enable());
        QVERIFY(r.value && r.value->isFailure());
        QVERIFY2(
            NoticeService::instance()->text().startsWith(QStringLiteral("啟動核心失敗，請查看日誌或重試")),
            qPrintable(NoticeService::instance()->text()));
        QCOMPARE(m_store->coreStatus(), CoreStatus::stopped);
        QCOMPARE(m_world.corePid(), qint64(0));
        // Put the language back and drop the unusable profile. quitLeavesNoCore selects m_profile
        // again itself.
        m_store->setLanguage(QStringLiteral("en_US"));
        m_store->removeProfile(id);
    }

    void quitLeavesNoCore() {
        m_store->setUsingProfileId(m_profile->id());
        const auto r = waitOutcome(m_store->enable());
        QVERIFY(r.value && !r.value->isFailure());
        // Remembered before quitting, so that the process itself can be checked afterwards and not
        // just the status the store reports.
        const qint64 pid = m_world.corePid();
        QVERIFY(pid > 0);
        QVERIFY(!QCoro::waitFor(m_store->quit()).isFailure());
        QCOMPARE(m_store->coreStatus(), CoreStatus::stopped);
        QTRY_VERIFY(!alive(pid));
        // And once more while disconnected.
        QVERIFY(!QCoro::waitFor(m_store->quit()).isFailure());
    }
};

// No window is opened here, so an application without a GUI is enough; it still provides the event
// loop the coroutines need.
QTEST_GUILESS_MAIN(ConnectEndToEndTest)
#include "test_connect_e2e.moc"
