// Figures for connecting: `ardoctl connect` with a node file, from the moment it is
// started to its first status line ("running"), on the real core in the loopback world
// of the end-to-end tests, with the consent given and the tunnel profile installed by
// an earlier run; median of 10. Twice: with the service's bootstrap pages refused at
// once, and with them silently dropped (each page runs into its time-out).
//
// The log (on standard error with --verbose) is stamped as it arrives, which splits the
// time into: process start (to the first log line), start-up (preferences, the core
// handler, the profile), the stops before the start, the launch (leftover check and
// fork), the core's own start (until its control API answers), and the first liveness
// read of the core handler.
//
// Then the same from the window (with a display): the program's main window on a store
// with a two-node subscription, from a press on Start to the running status, median of
// 10, against the median of ardoctl's connects with the bootstrap refused.
#include "bench_util.h"

#include "support/connect_world.h"
#include "support/local_server.h"
#include "support/two_node_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <map>

using namespace ardo;
using namespace ardo::test;

namespace {

constexpr int kRuns = 10;

// Log lines that end each phase, in order; a phase ends at the last such line seen
// before the next phase's line.
struct Phase {
    const char *name;
    const char *line; // nullptr: the first log line
};
const Phase kPhases[] = {
    {"process start", nullptr},
    {"start-up", "connecting"},
    {"stops before the start", "asking the runner to start the core"},
    {"launch", "core started, pid"},
    {"core's own start", "core answers on its control API"},
    {"first liveness read", "CoreStatus.running"},
};
constexpr int kPhaseCount = int(std::size(kPhases));

struct Run {
    double total = -1; // ms to the first status line; -1 when none came
    std::vector<double> marks = std::vector<double>(kPhaseCount, -1); // ms at each phase end
};

// The ardoctl to measure: the one of this build, or another build's given as the
// first argument (to compare two builds in one run).
QString g_ardoctl = QStringLiteral(ARDOCTL_PATH);

Run connectOnce(const QStringList &args, const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    Run run;
    QElapsedTimer clock;
    QByteArray err;
    int phase = 0;
    double firstArrival = -1, firstStamp = 0;
    const auto stamp = [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        err += p.readAllStandardError();
        qsizetype eol;
        while ((eol = err.indexOf('\n')) >= 0) {
            QByteArray line = err.left(eol);
            err.remove(0, eol + 1);
            // Lines come in bursts; the program's own time stamp (seconds, see
            // QT_MESSAGE_PATTERN in main) places each line, counted from the first line's arrival.
            const qsizetype bar = line.indexOf('|');
            bool stamped = false;
            const double at = bar > 0 ? line.left(bar).toDouble(&stamped) * 1e3 : 0;
            if (firstArrival < 0) {
                firstArrival = now;
                firstStamp = at;
            }
            const double when = stamped ? firstArrival + (at - firstStamp) : now;
            line = line.mid(bar + 1);
            // A line of this phase moves its end; a line of a later phase moves on.
            for (int i = phase; i < kPhaseCount; ++i) {
                if (i == 0 || line.contains(kPhases[i].line)) {
                    phase = i;
                    run.marks[size_t(i)] = when;
                    if (i == 0)
                        phase = 1;
                    break;
                }
            }
        }
    };
    QObject::connect(&p, &QProcess::readyReadStandardError, stamp);
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        if (run.total < 0 && p.canReadLine())
            run.total = double(clock.nsecsElapsed()) / 1e6;
    });
    clock.start();
    p.start(g_ardoctl, args);
    const bool ended =
        QTest::qWaitFor([&] { return run.total >= 0 || p.state() == QProcess::NotRunning; }, 180000);
    Q_UNUSED(ended); // a run without a status line is reported below
    if (run.total < 0)
        std::fprintf(stderr, "no status line: %s\n", err.constData());
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Runs the event loop until the store's status is `wanted` (false after `ms`). Not
// QTest::qWaitFor: it sleeps 10 ms between rounds of events, which would add to every
// step of the connect.
bool waitForStatus(GlobalProvider *store, CoreStatus wanted, int ms) {
    if (store->coreStatus() == wanted)
        return true;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QObject::connect(store, &GlobalProvider::coreStatusChanged, &loop, [&] {
        if (store->coreStatus() == wanted)
            loop.quit();
    });
    loop.exec();
    return store->coreStatus() == wanted;
}

// Press Start to running, and Stop to stopped, `kRuns` times; the press-to-running times.
std::vector<double> connectFromWindow(TwoNodeWindow &app) {
    std::vector<double> times;
    GlobalProvider *store = app.store.get();
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!app.main.click("connectButton")) {
            std::printf("window: the Start control was not on screen\n");
            break;
        }
        if (!waitForStatus(store, CoreStatus::running, 60000)) {
            std::printf("window: the core did not reach running\n");
            break;
        }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        app.main.click("connectButton");
        if (!waitForStatus(store, CoreStatus::stopped, 30000)) {
            std::printf("window: the core did not stop\n");
            break;
        }
    }
    return times;
}

// Prints the runs' figures; the median time to the status line.
double report(const char *title, const QStringList &args, const QProcessEnvironment &env) {
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(connectOnce(args, env));
    std::vector<double> totals;
    for (const Run &r : runs)
        if (r.total >= 0)
            totals.push_back(r.total);
    std::sort(totals.begin(), totals.end());
    std::printf("%-48s best %9.1f ms  median %9.1f ms  (%zu of %d runs reached running)\n", title,
                totals.empty() ? -1.0 : totals.front(), median(totals), totals.size(), kRuns);
    // Each phase's median length: from the previous phase's end (or the start) to its own.
    for (int i = 0; i < kPhaseCount; ++i) {
        std::vector<double> lengths;
        for (const Run &r : runs) {
            const double end = r.marks[size_t(i)];
            const double begin = i == 0 ? 0 : r.marks[size_t(i - 1)];
            if (end >= 0 && begin >= 0)
                lengths.push_back(end - begin);
        }
        std::printf("    %-44s median %9.1f ms\n", kPhases[i].name, median(lengths));
    }
    std::vector<double> tails;
    for (const Run &r : runs)
        if (r.total >= 0 && r.marks.back() >= 0)
            tails.push_back(r.total - r.marks.back());
    std::printf("    %-44s median %9.1f ms\n", "status line", median(tails));
    return median(totals);
}

} // namespace

int main(int argc, char *argv[]) {
    // A window needs a display; ardoctl's figures do not.
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::unique_ptr<QCoreApplication> app =
        display ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    if (argc > 1)
        g_ardoctl = QString::fromLocal8Bit(argv[1]);
    std::printf("ardoctl: %s\n", qPrintable(g_ardoctl));
    ConnectWorld world;
    if (const QString why = world.prepare(); !why.isEmpty()) {
        std::printf("bench_connect skipped: %s\n", qPrintable(why));
        return 0;
    }
    ShadowsocksServer proxy;
    if (!proxy.ok()) {
        std::printf("bench_connect skipped: the proxy server did not start\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString nodes = dir.filePath(QStringLiteral("nodes.json"));
    {
        QFile f(nodes);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(ojson{{"outbounds", ojson::array({proxy.outbound()})}}.dump()));
    }

    // The service's bootstrap pages: refused at once (the loopback world's closed port),
    // or silently dropped (accepted, never answered).
    LocalServer dropping(LocalServer::Mode::Hold);
    QStringList dropped;
    for (int i = 0; i < 10; ++i)
        dropped << dropping.url(QStringLiteral("/simple/%1/").arg(i)).toString();

    double refusedMedian = -1;
    for (const auto &[title, pages] : {std::pair{"connect -> running, bootstrap refused", QStringList{}},
                                       std::pair{"connect -> running, bootstrap dropped", dropped}}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!pages.isEmpty())
            env.insert(QStringLiteral("ARDO_BOOTSTRAP_INDEX_URLS"), pages.join(QLatin1Char(' ')));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ardo*.info=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time process}|%{message}"));
        const QString state = dir.filePath(QString::fromLatin1(title).section(QLatin1Char(','), 1).trimmed());
        const QStringList args{
            QStringLiteral("--verbose"),  QStringLiteral("connect"), nodes, QStringLiteral("--state"), state,
            QStringLiteral("--no-mixed"), QStringLiteral("--yes")};
        // The first run gives the consent and installs the tunnel profile.
        const Run first = connectOnce(args, env);
        if (first.total < 0) {
            std::printf("%s: the first connect did not reach running\n", title);
            continue;
        }
        const double m = report(title, args, env);
        if (pages.isEmpty())
            refusedMedian = m;
    }

    if (!display || !bench::hasDisplay("bench_connect (from the window)"))
        return 0;
    TwoNodeWindow window;
    if (const QString why = window.open(); !why.isEmpty()) {
        std::printf("bench_connect (from the window) skipped: %s\n", qPrintable(why));
        return 0;
    }
    std::vector<double> times = connectFromWindow(window);
    window.quit();
    std::sort(times.begin(), times.end());
    std::printf("%-48s best %9.1f ms  median %9.1f ms  (%zu of %d runs reached running)\n",
                "window: press Start -> running", times.empty() ? -1.0 : times.front(), median(times),
                times.size(), kRuns);
    if (!times.empty() && refusedMedian > 0)
        std::printf("    %-44s %9.2f\n", "ratio to ardoctl connect (bootstrap refused)",
                    median(times) / refusedMedian);
    return 0;
}
