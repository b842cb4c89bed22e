// The store's operations as the pages call them, over a scripted control API and a
// scripted runner: connect and consent, profile choice, node filtering and tests,
// routing mode, profile removal and the background refresh's choice of profiles.
#include "base/constants.h"
#include "core/app_lifecycle.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "platform/preference_store.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/local_server.h"
#include "support/node_names.h"
#include "support/scripted_core.h"
#include "support/temp_state.h"
#include "ui/nodes/nodes_backend.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using ardo::test::names;
using namespace std::chrono_literals;
using test::ScriptedCore;
using test::ScriptedRunner;

namespace {

// Builds a record as the control API would deliver it. A negative delay stands for a node without
// a usable latency; the tests use -1 and -2. The id is left as NodeItem sets it.
NodeItem node(const char *name, int delay, const char *type = "Shadowsocks", bool selected = false) {
    NodeItem n;
    n.name = QString::fromLatin1(name);
    n.type = QString::fromLatin1(type);
    n.delay = delay;
    n.selected = selected;
    return n;
}

// A subscription with a single node. Its tag, Fresh, differs from the tag A that localProfile()
// uses, so a test can tell refreshed nodes from the ones a profile started with.
const char kSubscription[] = R"({"outbounds":[{"type":"shadowsocks","tag":"Fresh","server":"127.0.0.1",)"
                             R"("server_port":2,"method":"aes-128-gcm","password":"y"}]})";

// A profile that can be connected without a download, with one node tagged A set directly in its
// fields. The content must not be empty, even though the default is just "{}": enable() passes
// over a profile with empty content.
std::unique_ptr<ProfileItem> localProfile(const char *name, const QString &content = QStringLiteral("{}")) {
    ProfileFields f;
    f.nodes = ojson::array({{{"type", "shadowsocks"},
                             {"tag", "A"},
                             {"server", "127.0.0.1"},
                             {"server_port", 1},
                             {"method", "aes-128-gcm"},
                             {"password", "x"}}});
    return std::make_unique<ProfileItem>(content, QString::fromLatin1(name), ProfileContentType::local,
                                         std::move(f));
}

// A started store whose control API is the scripted core and whose runner is scripted.
struct Fixture {
    // The order of the members matters. They are destroyed from the last to the first, so the
    // store goes while the runner, the control API and the state directory still exist.
    test::TempState state;
    ScriptedCore core;
    // Shared with the store, so a test can read the counters and set flags such as failStop while
    // the store is using the runner.
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::unique_ptr<GlobalProvider> store;

    // With coreUp left false the control API is down, so enable() fails unless the test clears
    // core.down first.
    explicit Fixture(bool coreUp = false) {
        core.down = !coreUp;
        runner->shareDir = state.path() + QStringLiteral("/group");
        // Stored before the store is created, because init() reads it. It points the store at the
        // scripted API's port and fixes the language, since several tests compare notices by their
        // English text.
        PreferenceStore::instance().setString(
            QString::fromLatin1(GlobalProvider::preferenceKey),
            QStringLiteral(R"({"_clashApiPort":%1,"_language":"en_US"})").arg(core.port));
        store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        // Set before init(), so that the scripted runner is in place for the whole life of the
        // started store.
        store->coreRunner = runner;
        QCoro::waitFor(store->init());
    }
};

} // namespace

class StoreOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and each data row. What it resets belongs to the
    // process and outlives a Fixture: failedStartInChosenLanguage(), for one, switches to zh_HK,
    // and the tests after it expect English.
    void init() {
        setDelayDuration(20ms);
        setAppLifecycleState(AppLifecycleState::resumed);
        setCurrentLanguage(QStringLiteral("en_US"));
        NoticeService::instance()->dismiss();
    }

    void filterAndSort_data() {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<bool>("sort");
        QTest::addColumn<QStringList>("expected");
        // The input is autoSelect 80, A 120, B -1 and C 30. Filtering drops B. Sorting puts C
        // before A, but autoSelect stays first although its 80 lies between them.
        QTest::newRow("both") << true << true << QStringList{"autoSelect", "C", "A"};
        // Without the filter B stays in the list. It comes last, not first as its -1 would
        // suggest.
        QTest::newRow("sort only") << false << true << QStringList{"autoSelect", "C", "A", "B"};
        QTest::newRow("neither") << false << false << QStringList{"autoSelect", "A", "B", "C"};
        QTest::newRow("filter only") << true << false << QStringList{"autoSelect", "A", "C"};
    }
    void filterAndSort() {
        QFETCH(bool, filter);
        QFETCH(bool, sort);
        QFETCH(QStringList, expected);
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        // The page is built over the same store and nothing refreshes it by hand, so the row count
        // at the end shows that it follows the store's list.
        NodesBackend nodesPage(&store);
        store.setFilterTimeout(filter);
        store.setSortNodesByDelay(sort);
        store.allNodes = {node("autoSelect", 80, "URLTest"), node("A", 120, "Shadowsocks", true),
                          node("B", -1), node("C", 30)};
        QCoro::waitFor(store.filterNodes());
        QCOMPARE(names(store.proxyNodes()), expected);
        // The name comes from the record marked as selected, and it holds in the rows where
        // sorting moves that record.
        QCOMPARE(store.selectedNodeName(), QStringLiteral("A"));
        QCOMPARE(nodesPage.nodes()->rowCount(), expected.size());
    }

    void sortKeysAndGroups() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        store.setSortNodesByDelay(true);
        store.allNodes = {node("g1", 1, "URLTest"), node("none", -1), node("failed", -2), node("slow", 9997),
                          node("g2", 2, "URLTest")};
        QCoro::waitFor(store.filterNodes());
        // Two URLTest records go in and the later one, g2, comes out in front. The other nodes
        // show the sort key: by plain number -2 and -1 would come before 9997, but here failed and
        // none follow slow, with -2 ahead of -1.
        QCOMPARE(names(store.proxyNodes()), (QStringList{"g2", "slow", "failed", "none"}));
    }

    void sameNamesUpdateTheModelInPlace() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        NodesBackend nodesPage(&store);
        NodeListModel *model = nodesPage.nodes();
        store.allNodes = {node("A", 10), node("B", 20)};
        QCoro::waitFor(store.filterNodes());
        // The spies are attached after the first list has been shown, so the signals for filling
        // the empty model are not counted.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        store.allNodes = {node("A", 10), node("B", 25)};
        QCoro::waitFor(store.filterNodes());
        QCOMPARE(resets.count(), 0);
        QVERIFY(changes.count() >= 1);
        QCOMPARE(changes.count(), 1); // only B's row
        // A poll that brings the same nodes under fresh ids repaints no row.
        NodeItem a = node("A", 10), b = node("B", 25);
        a.id = QStringLiteral("fresh-a");
        b.id = QStringLiteral("fresh-b");
        store.allNodes = {a, b};
        QCoro::waitFor(store.filterNodes());
        // The count runs on from before, so 1 means that the third list raised no signal. The id
        // must therefore stay out of the comparison of rows; otherwise each poll would repaint the
        // whole grid.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(model->data(model->index(1), NodeListModel::DelayRole).toInt(), 25);
    }

    // "Sort By Delay" reorders the grid after every latency test: rows move, the view
    // keeps its place (a reset threw a long grid back to the top).
    void sortingByDelayMovesRowsInsteadOfResetting() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        NodesBackend nodesPage(&store);
        NodeListModel *model = nodesPage.nodes();
        // Checks the model's own consistency whenever it signals a change, and reports a mistake,
        // such as a wrong move range, as a failure of this test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.setSortNodesByDelay(true);
        store.allNodes = {node("A", 300), node("B", 200), node("C", 100)};
        QCoro::waitFor(store.filterNodes());
        QCOMPARE(names(model->nodes()), (QStringList{"C", "B", "A"}));
        // A has the highest delay and starts in row 2. A persistent index follows its row through
        // moves but turns invalid on a reset, so it stands for what a view holds on to.
        const QPersistentModelIndex a(model->index(2));
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);
        // With 50 A now sorts before C at 100 and B at 200. C and B keep their order, so taking A
        // from row 2 to row 0 is enough.
        store.allNodes = {node("A", 50), node("B", 200), node("C", 100)}; // A tested again
        QCoro::waitFor(store.filterNodes());
        QCOMPARE(names(model->nodes()), (QStringList{"A", "C", "B"}));
        QCOMPARE(resets.count(), 0);
        QVERIFY(moves.count() >= 1);
        QCOMPARE(a.row(), 0); // the view's hold on A's card followed it
        QCOMPARE(model->data(a, NodeListModel::DelayRole).toInt(), 50);
    }

    // A profile with empty content does not count as one to connect with, so the attempt ends with
    // the same error as an empty list would give.
    void noProfileWithContent() {
        Fixture f;
        f.store->addProfile(
            std::make_unique<ProfileItem>(QString(), QStringLiteral("unpaid"), ProfileContentType::remote));
        const auto r = QCoro::waitFor(f.store->enable());
        QVERIFY(r.isFailure());
        QCOMPARE(r.errorType, std::optional<ErrorType>(ErrorType::noProfileSeleted));
        QCOMPARE(NoticeService::instance()->text(), QStringLiteral("No Profile."));
        QCOMPARE(NoticeService::instance()->kind(), NoticeService::Kind::Error);
        // The store changes the page as part of the failure; the caller of enable() does not have
        // to.
        QCOMPARE(f.store->screenIndex(), 1);
        // The attempt ended before the runner was asked to stop anything.
        QCOMPARE(f.runner->stops, 0);
    }

    void firstConnectAsksConsentThenConnects() {
        Fixture f;
        f.runner->installed = false;
        f.store->addProfile(
            std::make_unique<ProfileItem>(QString(), QStringLiteral("unpaid"), ProfileContentType::remote));
        f.store->addProfile(localProfile("local"));
        // The question is answered from inside the signal, while enable() is waiting for it. The
        // connection has to be made before enable() is called, or nothing would answer and
        // waitFor() would not return.
        connect(f.store->consentQuestion(), &PendingQuestion::asked, this,
                [&f] { f.store->consentQuestion()->answer(true); });
        const auto first = QCoro::waitFor(f.store->enable());
        // Giving consent leads to an installation, not to a connection, so the first attempt
        // counts as failed and the user connects again.
        QVERIFY(first.isFailure());
        // "unpaid" comes first in the list but has no content, so the choice falls on the next
        // profile.
        QCOMPARE(f.store->usingProfile()->name(), QStringLiteral("local"));
        QVERIFY(f.store->agreePrivacyPolicy());
        // The installation is not part of what enable() waits for, so it is polled for.
        QTRY_COMPARE(f.runner->installs, 1);
        QCOMPARE(f.runner->starts, 0);
        QVERIFY(!f.store->isLoadingProfile());

        f.core.down = false;
        QSignalSpy statuses(f.store.get(), &GlobalProvider::coreStatusChanged);
        const auto second = QCoro::waitFor(f.store->enable());
        QVERIFY(!second.isFailure());
        QCOMPARE(f.runner->starts, 1);
        QCOMPARE(f.store->coreStatus(), CoreStatus::running);
        QVERIFY(f.runner->lastConfig.contains(QStringLiteral("\"tag\":\"A\"")));
        // The seconds and the node list come from work that goes on after enable() has returned,
        // hence the repeated checks. init() has set the delay duration to 20 ms.
        QTRY_VERIFY(f.store->elapsedSeconds() >= 2);
        // Three entries: autoSelect, A and B, as the scripted control API lists them. The profile
        // itself has just A.
        QTRY_VERIFY(f.store->proxyNodes().size() == 3);
        QCOMPARE(f.store->proxyNodes().first().name, QStringLiteral("autoSelect"));

        QVERIFY(!QCoro::waitFor(f.store->quit()).isFailure());
        QCOMPARE(f.store->coreStatus(), CoreStatus::stopped);
        QVERIFY(f.store->proxyNodes().isEmpty());
    }

    // The two ways of not agreeing differ in what is stored: a refusal is an answer and is saved,
    // while closing the question leaves it open.
    void consentAnswers_data() {
        QTest::addColumn<int>("answer"); // 0 cancel, 1 dismiss
        QTest::addColumn<bool>("saved");
        QTest::newRow("cancel stores false") << 0 << true;
        QTest::newRow("dismiss stores nothing") << 1 << false;
    }
    void consentAnswers() {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        Fixture f;
        f.runner->installed = false;
        f.store->addProfile(localProfile("local"));
        connect(f.store->consentQuestion(), &PendingQuestion::asked, this, [&f, answer] {
            if (answer == 0)
                f.store->consentQuestion()->answer(false);
            else
                f.store->consentQuestion()->dismiss();
        });
        // Created after addProfile(), so that saves caused by preparing the test are not counted.
        QSignalSpy saves(f.store.get(), &GlobalProvider::preferenceSaved);
        QSignalSpy agreeChanges(f.store.get(), &GlobalProvider::agreePrivacyPolicyChanged);
        QVERIFY(!QCoro::waitFor(f.store->requiredVPNPermission()));
        QCOMPARE(saves.count() > 0, saved);
        QVERIFY(!f.store->agreePrivacyPolicy());
        // The setting was false already, so storing a refusal saves the document without
        // announcing a change.
        QCOMPARE(agreeChanges.count(), 0);
        QCOMPARE(f.runner->installs, 0);
    }

    // The policy is agreed to but the runner is not installed. No answer is connected to
    // consentQuestion() here, so the installation must follow from the stored agreement alone. The
    // connect still fails, with a notice that says access is required.
    void agreedEarlierInstallsAgain() {
        Fixture f;
        f.runner->installed = false;
        f.store->setAgreePrivacyPolicy(true);
        f.store->addProfile(localProfile("local"));
        QVERIFY(QCoro::waitFor(f.store->enable()).isFailure());
        QCOMPARE(NoticeService::instance()->text(), appLocalizations().vpnAccessRequired());
        QCOMPARE(NoticeService::instance()->kind(), NoticeService::Kind::Error);
        QTRY_COMPARE(f.runner->installs, 1);
    }

    // The fixture's control API is down, so the start cannot succeed. The language is set through
    // the store and has to reach the notice without a restart.
    void failedStartInChosenLanguage() {
        Fixture f;
        f.store->setLanguage(QStringLiteral("zh_HK"));
        f.store->addProfile(localProfile("local"));
        const auto r = QCoro::waitFor(f.store->enable());
        QVERIFY(r.isFailure());
        QCOMPARE(NoticeService::instance()->text(), QStringLiteral("啟動核心失敗，請查看日誌或重試"));
        // It stays until closed and offers the core's log.
        QCOMPARE(NoticeService::instance()->kind(), NoticeService::Kind::Error);
        QCOMPARE(NoticeService::instance()->action(), NoticeService::Action::ShowCoreLog);
        // A failed start has to leave the store ready for another try: the status is stopped and
        // the loading flag is cleared.
        QCOMPARE(f.store->coreStatus(), CoreStatus::stopped);
        QVERIFY(!f.store->isLoadingProfile());
    }

    void fakeIpReachesTheConfiguration() {
        Fixture f(true);
        f.store->setEnabledTun(true);
        f.store->setTunMode(QStringLiteral("fake-ip"));
        f.store->addProfile(localProfile("local"));
        QVERIFY(!QCoro::waitFor(f.store->enable()).isFailure());
        QVERIFY(f.runner->lastConfig.contains(QStringLiteral("tun-FakeIP")));
        // A mode that is not known gives the same tunnel as real-ip. The second enable() runs
        // while the core is up and must hand the runner a new configuration.
        f.store->setTunMode(QStringLiteral("other"));
        QVERIFY(!QCoro::waitFor(f.store->enable()).isFailure());
        QVERIFY(f.runner->lastConfig.contains(QStringLiteral("tun-RealIP")));
    }

    // tryStopCore() and tryRecoverCore() work as a pair: the first switches the core to direct,
    // the second switches it back to the chosen mode. If the chosen mode is direct already there
    // is nothing to send.
    void paymentModeSwitches() {
        Fixture f(true);
        f.store->setRouteType(ClashModeType::direct);
        QCoro::waitFor(f.store->tryStopCore());
        QVERIFY(f.core.calls.isEmpty());
        f.store->setRouteType(ClashModeType::rules);
        QCoro::waitFor(f.store->tryStopCore());
        QCoro::waitFor(f.store->tryRecoverCore());
        QCOMPARE(f.core.calls,
                 (QStringList{R"(PATCH /configs {"mode":"direct"})", R"(PATCH /configs {"mode":"rules"})"}));
        // The stored choice stays rules throughout. If tryStopCore() overwrote it,
        // tryRecoverCore() would not know which mode to bring back.
        QCOMPARE(f.store->routeType(), ClashModeType::rules);
    }

    void routeModeOnlyWhileRunning() {
        Fixture f;
        // While disconnected a change is ignored altogether: neither the stored mode nor the
        // control API is touched.
        QCoro::waitFor(f.store->changeRouteMode(ClashModeType::direct));
        QCOMPARE(f.store->routeType(), ClashModeType::rules);
        QVERIFY(f.core.calls.isEmpty());
        f.core.down = false;
        f.store->addProfile(localProfile("local"));
        QVERIFY(!QCoro::waitFor(f.store->enable()).isFailure());
        QCoro::waitFor(f.store->changeRouteMode(ClashModeType::proxy));
        QCOMPARE(f.store->routeType(), ClashModeType::proxy);
        QCOMPARE(f.core.calls.last(), QStringLiteral(R"(PATCH /configs {"mode":"proxy"})"));
    }

    void nodeSwitchAndLatencyTests() {
        Fixture f(true);
        f.store->addProfile(localProfile("local"));
        QVERIFY(!QCoro::waitFor(f.store->enable()).isFailure());
        QTRY_COMPARE(f.store->proxyNodes().size(), 3);
        // From here no polling read replaces the list or the selection.
        f.core.proxiesDown = true;

        // Started but not awaited, so the next line sees the store before the request is finished.
        // The mark must not wait for the reply, or a click would seem to do nothing.
        auto switching = f.store->switchNode(f.store->proxyNodes()[2]);
        QCOMPARE(f.store->selectedNodeName(), QStringLiteral("B")); // marked at once
        QCoro::waitFor(std::move(switching));
        QCOMPARE(f.core.calls.last(), QStringLiteral(R"(PUT /proxies/proxy {"name":"B"})"));

        f.core.calls.clear();
        // A name that is not in the list sends no request. The calls were cleared just before so
        // that this can be seen.
        QCoro::waitFor(f.store->updateSingleDelay(QStringLiteral("nope")));
        QVERIFY(f.core.calls.isEmpty());
        QCoro::waitFor(f.store->updateSingleDelay(QStringLiteral("A")));
        QCOMPARE(f.core.calls.last(), QStringLiteral("GET /proxies/A/delay"));
        QCOMPARE(f.store->proxyNodes()[1].delay, 77);

        // The group reply names only A: the others get -2, and B disappears once
        // the list is filtered.
        QCoro::waitFor(f.store->updateAllDelay());
        QCOMPARE(f.core.calls.last(), QStringLiteral("GET /group/proxy/delay"));
        QCOMPARE(f.store->proxyNodes()[1].delay, 50);
        QCOMPARE(f.store->proxyNodes()[2].delay, -2);
        // The flag has to be cleared when the test ends, for nodes that got a result as for
        // others, or they would look busy for good.
        QVERIFY(!f.store->proxyNodes()[1].isTesting);
        // Setting the filter starts a new filtering by itself, which may finish later, hence the
        // repeated check. B has -2 and drops out.
        f.store->setFilterTimeout(true);
        QTRY_COMPARE(names(f.store->proxyNodes()), (QStringList{"autoSelect", "A"}));
    }

    void allDelayWhileDisconnectedDoesNothing() {
        Fixture f;
        QCoro::waitFor(f.store->updateAllDelay());
        QVERIFY(f.core.calls.isEmpty());
        // An early return must not keep the mutex. filterNodes() waits for the same one, so a lock
        // left here would freeze the list for good.
        QVERIFY(!f.store->nodeMutex.isLocked());
    }

    void removeProfiles() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        store.addProfile(localProfile("one"));
        store.addProfile(localProfile("two"));
        // The ids are copied first, because removing a profile shifts the positions in the list.
        const QString one = store.allProfile()[0]->id();
        const QString two = store.allProfile()[1]->id();
        store.setUsingProfileId(one);
        store.removeProfile(two);
        QCOMPARE(store.usingProfileId(), one);
        QVERIFY(store.usingProfile());
        // Removing the profile in use clears the stored id as well, so it does not go on naming a
        // profile that is gone. Removing the other one above left the selection alone.
        store.removeProfile(one);
        QCOMPARE(store.usingProfileId(), QString());
        QVERIFY(!store.usingProfile());
        QVERIFY(store.allProfile().empty());
    }

    // A connect asked for while the stored document is still being read (the
    // credential store may take seconds) waits for it instead of finding no profile.
    void connectDuringStartUpWaitsForTheStoredProfiles() {
        test::TempState state;
        ScriptedCore core;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = state.path() + QStringLiteral("/group");
        QString id;
        {
            // A first store writes the document that the second one reads: the port of the
            // scripted API, the language, one profile and its id as the one in use. The save is
            // awaited before the store goes.
            GlobalProvider first(GlobalProvider::Options{false});
            first.setClashApiPort(core.port);
            first.setLanguage(QStringLiteral("en_US"));
            first.addProfile(localProfile("local"));
            id = first.allProfile().front()->id();
            first.setUsingProfileId(id);
            QCoro::waitFor(first.savePreference());
        }
        GlobalProvider store(GlobalProvider::Options{false});
        store.coreRunner = runner;
        auto starting = store.init();
        QVERIFY2(!store.isPreferenceLoaded(), "the secret is read asynchronously");
        // Called while the load is under way, with both tasks in flight. An enable() that looked
        // at the profiles at once would see an empty list and fail.
        auto connecting = store.enable();
        QCoro::waitFor(std::move(starting));
        const auto r = QCoro::waitFor(std::move(connecting));
        QVERIFY2(!r.isFailure(), qPrintable(r.message.value_or(NoticeService::instance()->text())));
        QCOMPARE(store.usingProfileId(), id);
        QCOMPARE(store.coreStatus(), CoreStatus::running);
        QCoro::waitFor(store.stopCore());
    }

    void backgroundRefreshPicksDuePaidLiveProfiles() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        // With an interval of 1, three days make each of the profiles due, so their age excludes
        // none and the choice rests on content and quota.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        auto make = [&](const char *name, const QString &content, qint64 used, qint64 total) {
            ProfileFields f;
            f.lastUpdate = old;
            f.updateInterval = 1;
            f.used = used;
            f.total = total;
            store.addProfile(std::make_unique<ProfileItem>(content, QString::fromLatin1(name),
                                                           ProfileContentType::remote, std::move(f)));
        };
        make("due", QStringLiteral("http://127.0.0.1:9/s"), 1, 10);
        make("empty", QString(), 1, 10);
        // 10 of 10 used: a profile with nothing left is not refreshed. The first one has used 1 of
        // 10 and is.
        make("used up", QStringLiteral("http://127.0.0.1:9/s"), 10, 10);
        QCoro::waitFor(store.updateAllProfile());
        // The test sets up no server for the address, and lastUpdate moves forward all the same. A
        // profile that cannot be fetched is therefore not asked again on the very next tick.
        QVERIFY(store.allProfile()[0]->lastUpdate > old);
        QCOMPARE(store.allProfile()[1]->lastUpdate, std::optional<QDateTime>(old));
        QCOMPARE(store.allProfile()[2]->lastUpdate, std::optional<QDateTime>(old));
        QVERIFY(!store.isUpdatingAllProfile());
    }

    void failedStopKeepsTheNodeLists() {
        Fixture f(true);
        f.store->addProfile(localProfile("local"));
        QVERIFY(!QCoro::waitFor(f.store->enable()).isFailure());
        QTRY_COMPARE(f.store->proxyNodes().size(), 3);
        f.runner->failStop = true;
        const auto r = QCoro::waitFor(f.store->stopCore());
        QVERIFY(r.isFailure());
        QCOMPARE(r.message, std::optional<QString>(QStringLiteral("the host could not stop the tunnel")));
        // A stop that works empties the list, as firstConnectAsksConsentThenConnects() checks
        // after quit(). One that fails has to leave both lists as they were.
        QCOMPARE(f.store->proxyNodes().size(), 3);
        QVERIFY(!f.store->allNodes.isEmpty());
        QCOMPARE(f.store->coreStatus(), CoreStatus::stopped);
    }

    // Refreshing one profile: a failure is a warning unless silent, and only a
    // refresh of the profile in use while connected reconnects.
    void updateProfileRules_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("reconnects");
        QTest::addColumn<QString>("notice");
        QTest::newRow("in use while connected") << true << true << true << false << true << "";
        QTest::newRow("another while connected") << true << false << true << false << false << "";
        QTest::newRow("in use while disconnected") << false << true << true << false << false << "";
        QTest::newRow("failure is a warning")
            << true << true << false << false << false
            << "Failed to parse subscription. The document has no \"proxies\" list.";
        QTest::newRow("silent failure shows nothing") << true << true << false << true << false << "";
    }
    void updateProfileRules() {
        QFETCH(bool, running);
        QFETCH(bool, inUse);
        QFETCH(bool, valid);
        QFETCH(bool, silent);
        QFETCH(bool, reconnects);
        QFETCH(QString, notice);
        Fixture f;
        f.store->addProfile(localProfile("used"));
        f.store->addProfile(localProfile("other"));
        // Set by hand so that it is certain which of the two is in use; enable() would otherwise
        // make its own choice.
        f.store->setUsingProfileId(f.store->allProfile()[0]->id());
        QCOMPARE(f.store->coreStatus(), CoreStatus::stopped);
        if (running) {
            f.core.down = false;
            QVERIFY(!QCoro::waitFor(f.store->enable()).isFailure());
            QCOMPARE(f.store->coreStatus(), CoreStatus::running);
        }
        ProfileItem *target = f.store->allProfile()[inUse ? 0 : 1];
        // Changed after the connect, so enable() has run with the profile as it was and the new
        // content first matters in the refresh.
        target->content = valid ? QString::fromLatin1(kSubscription) : QStringLiteral("not a subscription");
        // Taken after the connect, so the difference further down counts the starts caused by the
        // refresh alone.
        const int starts = f.runner->starts;
        QSignalSpy shown(NoticeService::instance(), &NoticeService::shown);

        // The profile is passed as a QPointer, which turns null if the object is deleted while the
        // refresh is waiting.
        const auto r = QCoro::waitFor(f.store->updateProfile(QPointer<ProfileItem>(target), silent));
        QCOMPARE(r.isFailure(), !valid);
        QCOMPARE(f.runner->starts - starts, reconnects ? 1 : 0);
        QCOMPARE(shown.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty()) {
            QCOMPARE(shown.first().at(0).toString(), notice);
            QCOMPARE(NoticeService::instance()->kind(), NoticeService::Kind::Warning);
        }
        // The refresh has put the node from the subscription into the profile.
        if (valid)
            QVERIFY(target->nodes->dump().find("\"tag\":\"Fresh\"") != std::string::npos);
    }

    // A polled list that arrives while a latency test holds the node mutex waits, so
    // the records under test stay on screen; it is shown once the test ends.
    void polledListWaitsBehindALatencyTest() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        store.allNodes = {node("A", 10)};
        QCoro::waitFor(store.filterNodes());
        QCoro::waitFor(store.nodeMutex.acquire()); // the latency test
        store.allNodes = {node("A", 10), node("B", 20)};
        // Kept and not awaited: it waits for the mutex held by this test, so waiting for it here
        // would never end.
        auto queued = store.filterNodes();
        // Gives the queued task a chance to run on. If it did not respect the mutex, B would show
        // up in the next check.
        QCoreApplication::processEvents();
        QCOMPARE(names(store.proxyNodes()), QStringList{"A"});
        store.nodeMutex.release();
        QCoro::waitFor(std::move(queued));
        QCOMPARE(names(store.proxyNodes()), (QStringList{"A", "B"}));
        QVERIFY(!store.nodeMutex.isLocked());
    }

    // A list of the old core still queued behind a latency test when the core stops
    // is dropped: the emptied list is not painted over.
    void stopDropsAListQueuedBehindALatencyTest() {
        Fixture f(true);
        f.store->addProfile(localProfile("local"));
        QVERIFY(!QCoro::waitFor(f.store->enable()).isFailure());
        QTRY_COMPARE(f.store->proxyNodes().size(), 3);
        f.core.proxiesDown = true; // no later poll brings nodes
        QCoro::waitFor(f.store->nodeMutex.acquire());
        f.store->allNodes = {node("late", 5)};
        // The order is the point: the late list queues up for the mutex first, the stop begins
        // second, and only then is the mutex released. The stop must win although it came later.
        auto queued = f.store->filterNodes();
        auto stopping = f.store->stopCore();
        f.store->nodeMutex.release();
        QVERIFY(!QCoro::waitFor(std::move(stopping)).isFailure());
        QCoro::waitFor(std::move(queued));
        // Handles events still pending, so that a late repaint would happen before the list is
        // checked and not after the test.
        QCoreApplication::processEvents();
        QVERIFY(f.store->proxyNodes().isEmpty());
        QVERIFY(f.store->allNodes.isEmpty());
        QVERIFY(!f.store->nodeMutex.isLocked());
    }

    // While one background pass waits on a download that hangs, further ticks start
    // nothing: the next due profile is asked only when the first pass reaches it.
    void backgroundRefreshRunsOnceWhileADownloadHangs() {
        test::TempState state;
        setDirectPort(std::nullopt);
        // Shortened so that the hanging download is given up after 1.5 seconds.
        setHttpAttemptTimeout(1500ms);
        test::LocalServer hanging(test::LocalServer::Mode::Hold);
        test::LocalServer answering;
        answering.respond = [](const test::SeenRequest &) {
            return test::httpResponse(200, {}, kSubscription);
        };
        GlobalProvider store(GlobalProvider::Options{false});
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        // The hanging address comes first, so the pass reaches the answering one only after giving
        // up on it.
        for (const QUrl &url : {hanging.url(QStringLiteral("/s")), answering.url(QStringLiteral("/s"))}) {
            ProfileFields f;
            f.lastUpdate = old;
            f.updateInterval = 1;
            f.used = 1;
            f.total = 10;
            store.addProfile(std::make_unique<ProfileItem>(url.toString(), QStringLiteral("due"),
                                                           ProfileContentType::remote, std::move(f)));
        }
        auto first = store.updateAllProfile();
        QVERIFY(store.isUpdatingAllProfile());
        // Waits until the request has arrived, so the ticks below are certain to fall into the
        // hang.
        QTRY_COMPARE(hanging.seen().size(), 1);
        // Returns while the first pass is still busy. Were it to wait for that pass, the answering
        // server would have been asked by the time of the checks below.
        QCoro::waitFor(store.updateAllProfile()); // a tick during the hang
        QCoro::waitFor(store.updateAllProfile());
        QCOMPARE(hanging.connections(), 1);
        QCOMPARE(answering.connections(), 0);
        QVERIFY(store.isUpdatingAllProfile());

        QCoro::waitFor(std::move(first));
        // The timeout belongs to the process and init() does not reset it, so it is put back for
        // the tests that follow.
        setHttpAttemptTimeout(5000ms);
        QVERIFY(!store.isUpdatingAllProfile());
        // One connection to each server in the whole test: the ticks added none, and the hanging
        // address was not tried a second time.
        QCOMPARE(hanging.connections(), 1);
        QCOMPARE(answering.connections(), 1);
        QCOMPARE(store.allProfile()[1]->nodes.size(), std::size_t(1));
    }

    void quitWhileDisconnected() {
        Fixture f;
        QVERIFY(!QCoro::waitFor(f.store->quit()).isFailure());
        // Quitting asks the runner to stop even when this store has not started anything.
        QCOMPARE(f.runner->stops, 1);
    }
};

QTEST_GUILESS_MAIN(StoreOperationsTest)
#include "test_store_operations.moc"
