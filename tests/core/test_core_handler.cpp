// The core handler's status machine and polling loop, against a scripted control API
// on 127.0.0.1 and a scripted runner (the real runner is covered by the host tests).
#include "base/constants.h"
#include "core/app_lifecycle.h"
#include "core/core_handler.h"
#include "l10n/app_localizations.h"
#include "support/await_task.h"
#include "support/scripted_core.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ardo;
using ardo::test::ScriptedCore;
using ardo::test::ScriptedRunner;
using namespace std::chrono_literals;

namespace {

// Collects what the handler reports through its callbacks. They hold a reference to it, so a
// Recorder must be declared before its handler, which is then destroyed first.
struct Recorder {
    QList<CoreStatus> statuses;
    QList<QList<NodeItem>> nodes;
    int traffic = 0;
    int ticks = 0;
};

// Builds a handler whose four callbacks write into the recorder: status, nodes, traffic and the
// loop's tick. The runner is set before the handler is returned, so a test can call init or start
// a core at once.
std::unique_ptr<CoreHandler> makeHandler(Recorder &r, const std::shared_ptr<ScriptedRunner> &runner) {
    auto h = std::make_unique<CoreHandler>([&r](CoreStatus s) { r.statuses << s; },
                                           [&r](const QList<NodeItem> &n) { r.nodes << n; },
                                           [&r](const TrafficData &) { ++r.traffic; },
                                           [&r]() -> QCoro::Task<> {
                                               ++r.ticks;
                                               co_return;
                                           });
    h->setRunner(runner);
    return h;
}

// Counts the polling loop's wake-ups while it exists. Between iterations the loop
// sleeps on a single-shot QTimer of the delay duration; no other timer of these
// tests has that interval.
class LoopWakeUps : public QObject {
public:
    // A filter on the application object sees the events of the other objects in its thread, which
    // reaches the loop's timer without access to the handler. Qt drops the filter when this object
    // is destroyed.
    LoopWakeUps() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Timer) {
            const auto *timer = qobject_cast<QTimer *>(watched);
            // The delay is read anew for each event, so the count follows the current
            // setDelayDuration value.
            if (timer && timer->isSingleShot() && timer->intervalAsDuration() == delayDuration())
                ++count;
        }
        // Returning true would swallow the timer event, and the loop being watched would never
        // wake.
        return false;
    }
};

} // namespace

class CoreHandlerTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test calls this before each test function and data row. It restores the process-wide
    // settings that single tests change, such as the 300 ms delay or the hidden state, and fixes
    // English because error texts are compared.
    void init() {
        setDelayDuration(20ms);
        setAppLifecycleState(AppLifecycleState::resumed);
        setCurrentLanguage(QStringLiteral("en_US"));
    }

    void initWithoutCore() {
        ScriptedCore core;
        core.down = true;
        auto runner = std::make_shared<ScriptedRunner>();
        // The tests share one temporary directory, and a subdirectory name of its own keeps each
        // test's cache.db apart from the others.
        runner->shareDir = m_dir.filePath(QStringLiteral("a"));
        Recorder r;
        auto h = makeHandler(r, runner);
        // Finding no core is a normal outcome of init: it reports success and the status ends
        // stopped.
        QVERIFY(!QCoro::waitFor(h->init(core.port, QStringLiteral("s"))).isFailure());
        QCOMPARE(r.statuses, (QList<CoreStatus>{CoreStatus::loading, CoreStatus::stopped}));
        // The scripted core counts a request even while it is down, so this shows that init asked
        // exactly once.
        QCOMPARE(core.requests, 1);
        // While stopped the loop ticks but sends nothing.
        QTRY_VERIFY(r.ticks >= 3);
        QCOMPARE(core.requests, 1);
        QCOMPARE(h->controller(), QStringLiteral("127.0.0.1:%1").arg(core.port));
    }

    void initPicksUpRunningCore() {
        ScriptedCore core;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("b"));
        Recorder r;
        auto h = makeHandler(r, runner);
        QCoro::waitFor(h->init(core.port, QStringLiteral("s")));
        // The runner was not asked to start anything; the status becomes running because the
        // control API answered.
        QCOMPARE(r.statuses, (QList<CoreStatus>{CoreStatus::loading, CoreStatus::running}));
        // The nodes are delivered by the polling loop and not by init itself, so they have to be
        // waited for.
        QTRY_VERIFY(!r.nodes.isEmpty());
        QCOMPARE(r.nodes.first().size(), 3);
    }

    void startAnswersOnThirdTry() {
        ScriptedCore core;
        // Down during init, so that the handler begins stopped. The records are then cleared, and
        // what follows belongs to the start alone.
        core.down = true;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("c"));
        Recorder r;
        auto h = makeHandler(r, runner);
        QCoro::waitFor(h->init(core.port, QStringLiteral("s")));
        r.statuses.clear();
        r.traffic = 0;
        core.down = false;
        // The first two reads fail and the third is answered, which makes three requests but only
        // one traffic report, since failed reads report nothing.
        core.failFirst = 2;
        core.requests = 0;
        QCoro::waitFor(h->runWithDefaultTemplate(ClashModeType::rules, true, false, IPRoute::none,
                                                 ojson::array(), false));
        QCOMPARE(r.statuses, (QList<CoreStatus>{CoreStatus::loading, CoreStatus::running}));
        QCOMPARE(core.requests, 3);
        QCOMPARE(r.traffic, 1);
        QCOMPARE(runner->starts, 1);
        // The cache path in the config is built from the runner's shareDir, so the core writes
        // where the runner says.
        QVERIFY(h->config()["experimental"]["cache_file"]["path"] ==
                (runner->shareDir + "/cache.db").toStdString());
    }

    // A connect may begin while init still checks for a core left running (the window
    // and ardoctl do not wait for that check): the check's stale answer must not turn
    // the newly started core's status back to stopped.
    void startDuringInitCheckStaysRunning() {
        setDelayDuration(300ms); // init's check outlasts the whole start below
        ScriptedCore core;
        core.down = true;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("g"));
        Recorder r;
        auto h = makeHandler(r, runner);
        // The task is kept and not awaited here. A QCoro task runs at once up to its first
        // suspension, so the read is already on its way.
        auto init = h->init(core.port, QStringLiteral("s"));
        QTRY_COMPARE(core.requests, 1); // init's read failed; its check now waits
        core.down = false;
        QCoro::waitFor(h->runWithDefaultTemplate(ClashModeType::rules, true, false, IPRoute::none,
                                                 ojson::array(), false));
        QCOMPARE(h->coreStatus(), CoreStatus::running);
        // Waiting for init only now lets its late result arrive after the start has finished; the
        // status is compared again afterwards to see that it was left alone.
        QVERIFY(!QCoro::waitFor(std::move(init)).isFailure());
        QCOMPARE(h->coreStatus(), CoreStatus::running);
        QCOMPARE(r.statuses.last(), CoreStatus::running);
        QTRY_VERIFY(!r.nodes.isEmpty()); // the loop polls the running core
    }

    void failedStartsStopTheCore_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("host refuses") << true << "VPN access is required to take over network traffic";
        QTest::newRow("core never answers") << false << "Failed To Start Core.";
    }
    void failedStartsStopTheCore() {
        QFETCH(bool, refused);
        QFETCH(QString, message);
        ScriptedCore core;
        core.down = true;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("d"));
        // A refusing runner fails the start before the control API is asked, so that row expects 0
        // requests. In the other row the runner starts but the core stays down, and all
        // kStartTries reads are used up.
        if (refused)
            runner->refuse = appLocalizations().vpnAccessRequired();
        Recorder r;
        auto h = makeHandler(r, runner);
        QCoro::waitFor(h->init(core.port, QStringLiteral("s")));
        r.statuses.clear();
        core.requests = 0;
        const QString error = test::waitError(h->runWithDefaultTemplate(
            ClashModeType::rules, true, false, IPRoute::none, ojson::array(), false));
        QCOMPARE(error, message);
        // The runner is told to stop in both cases, even when it refused to start.
        QCOMPARE(runner->stops, 1);
        QCOMPARE(r.statuses, (QList<CoreStatus>{CoreStatus::loading, CoreStatus::stopped}));
        QCOMPARE(core.requests, refused ? 0 : CoreHandler::kStartTries);
    }

    // The host failing to stop the tunnel is reported, yet the status ends stopped.
    void stopThatThrowsEndsStopped() {
        ScriptedCore core;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("h"));
        Recorder r;
        auto h = makeHandler(r, runner);
        QCoro::waitFor(h->init(core.port, QStringLiteral("s")));
        // The stop must begin from a running core; clearing the statuses next leaves only the
        // changes made by stopCore.
        QCOMPARE(h->coreStatus(), CoreStatus::running);
        r.statuses.clear();
        runner->failStop = true;
        const auto stopped = QCoro::waitFor(h->stopCore());
        QVERIFY(stopped.isFailure());
        // The host's own text reaches the caller unchanged.
        QCOMPARE(stopped.message,
                 std::optional<QString>(QStringLiteral("the host could not stop the tunnel")));
        QCOMPARE(r.statuses, (QList<CoreStatus>{CoreStatus::loading, CoreStatus::stopped}));
        QCOMPARE(h->coreStatus(), CoreStatus::stopped);
    }

    // A handler whose start-up never ran has no control-API client: a connect through
    // it fails like a core that never answers, instead of touching what is not there.
    void connectBeforeInitFails() {
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("i"));
        Recorder r;
        // init is left out on purpose, and no scripted core exists either.
        auto h = makeHandler(r, runner);
        const QString error = test::waitError(h->runWithDefaultTemplate(
            ClashModeType::rules, true, false, IPRoute::none, ojson::array(), false));
        QCOMPARE(error, appLocalizations().failedToStartCore());
        QCOMPARE(h->coreStatus(), CoreStatus::stopped);
        // A plain read without a client also returns a failure.
        QVERIFY(QCoro::waitFor(h->updateNode()).isFailure());
    }

    void hiddenSendsNothing() {
        ScriptedCore core;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("e"));
        Recorder r;
        auto h = makeHandler(r, runner);
        // Set before init, so the loop is hidden from its first round.
        setAppLifecycleState(AppLifecycleState::hidden);
        QCoro::waitFor(h->init(core.port, QStringLiteral("s")));
        // Taken after init, whose own check is sent even while hidden; only the requests from here
        // on must stay away.
        const int requests = core.requests;
        // Many loop periods pass: nothing is sent and no tick happens.
        LoopWakeUps wakeUps;
        // Counting the loop's wake-ups proves that it kept running and chose not to send. A fixed
        // sleep could pass with a loop that had not run at all. At 20 ms a round, 15 wake-ups take
        // about 300 ms.
        QTRY_VERIFY(wakeUps.count >= 15);
        QCOMPARE(core.requests, requests);
        QCOMPARE(r.ticks, 0);
        setAppLifecycleState(AppLifecycleState::resumed);
        // The same loop picks up again after the change of state, without a second init.
        QTRY_VERIFY(r.ticks > 0);
        QVERIFY(core.requests > requests);
    }

    void coreDiesWhileConnected() {
        ScriptedCore core;
        auto runner = std::make_shared<ScriptedRunner>();
        runner->shareDir = m_dir.filePath(QStringLiteral("f"));
        Recorder r;
        auto h = makeHandler(r, runner);
        QCoro::waitFor(h->init(core.port, QStringLiteral("s")));
        QCOMPARE(h->coreStatus(), CoreStatus::running);
        QTRY_VERIFY(!r.nodes.isEmpty());
        core.down = true;
        // Reset together with the switch to down, with no event loop in between, so the count
        // starts at the first failing read.
        core.trafficReads = 0;
        QTRY_COMPARE(h->coreStatus(), CoreStatus::stopped);
        // One failed read is not enough to give up: the status turns to stopped after exactly
        // kLivenessTries of them.
        QCOMPARE(core.trafficReads, CoreHandler::kLivenessTries);
    }

    void cacheSeed() {
        auto runner = std::make_shared<ScriptedRunner>();
        // The test does not create this nested directory, so initCoreCache has to make it before
        // it can write the file.
        runner->shareDir = m_dir.filePath(QStringLiteral("g/nested"));
        Recorder r;
        auto h = makeHandler(r, runner);
        QVERIFY(!QCoro::waitFor(h->initCoreCache()).isFailure());
        const QString file = runner->shareDir + QStringLiteral("/cache.db");
        QCOMPARE(h->cacheFile(), std::optional<QString>(file));
        const qint64 seeded = h->getCacheSize();
        QVERIFY(seeded >= 10);

        // Tries both sides of the size limit: a file of 9 bytes is taken as unusable and replaced
        // by the seed, so the size returns to seeded, while one of 10 bytes is kept and stays at
        // 10.
        for (int size : {9, 10}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(size, 'x'));
            // Closing flushes the bytes to disk; initCoreCache would otherwise see a shorter file.
            f.close();
            QCoro::waitFor(h->initCoreCache());
            QCOMPARE(h->getCacheSize(), size == 9 ? seeded : qint64(10));
        }
        QVERIFY(!h->cleanCoreCache().isFailure());
        // A cleaned cache reports size 0 and not an error.
        QCOMPARE(h->getCacheSize(), qint64(0));

        // No directory can be created under /proc, not even by root, so this fails whichever user
        // runs the tests; a directory without write permission would not stop root.
        runner->shareDir = QStringLiteral("/proc/ardo-cannot-create");
        QVERIFY(QCoro::waitFor(h->initCoreCache()).isFailure());
    }
};

QTEST_GUILESS_MAIN(CoreHandlerTest)
#include "test_core_handler.moc"
