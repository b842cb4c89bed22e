// The Nodes page with 2,000 nodes while the core is polled once a second: the CPU
// time a poll costs the process, and that a poll which changes nothing makes no card
// change and draws no frame. Needs a display (run under xvfb-run).
#include "bench_util.h"

#include "state/global_provider.h"
#include "support/main_window.h"
#include "support/temp_state.h"
#include "ui/nodes/nodes_backend.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <cstdio>

using namespace ardo;

namespace {

QList<NodeItem> nodes(int count, int delayShift) {
    QList<NodeItem> list;
    NodeItem group;
    group.name = QStringLiteral("autoSelect");
    group.type = QStringLiteral("URLTest");
    group.now = QStringLiteral("node-0001");
    group.delay = 120;
    list << group;
    for (int i = 1; i <= count; ++i) {
        NodeItem n;
        n.name = QStringLiteral("node-%1").arg(i, 4, 10, QLatin1Char('0'));
        n.type = QStringLiteral("Shadowsocks");
        n.delay = (i * 37 + delayShift) % 600;
        n.id = QString::number(i);
        list << n;
    }
    return list;
}

} // namespace

int main(int argc, char **argv) {
    if (!bench::hasDisplay("bench_nodes_poll"))
        return 0;
    QApplication app(argc, argv);
    test::TempState state;
    GlobalProvider store(GlobalProvider::Options{false});
    store.setLanguage(QStringLiteral("en_US"));
    store.setCoreStatus(CoreStatus::running);
    store.setScreenIndex(3);
    test::MainWindow main;
    if (const QString why = main.open(&store, {1600, 1000}); !why.isEmpty()) {
        std::printf("bench_nodes_poll: %s\n", qPrintable(why));
        return 1;
    }
    const auto poll = [&](const QList<NodeItem> &list) {
        store.allNodes = list; // what the polling loop hands over every second
        QCoro::waitFor(store.filterNodes());
        QCoreApplication::processEvents();
    };
    poll(nodes(2000, 0));
    QTest::qWait(500); // the first cards are drawn

    constexpr int kPolls = 20;
    QSignalSpy frames(main.window, &QQuickWindow::frameSwapped);
    QSignalSpy rows(main.page<NodesBackend>("NodesBackend")->nodes(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(main.page<NodesBackend>("NodesBackend")->nodes(), &QAbstractItemModel::modelReset);
    const double cpu0 = bench::cpuMs();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < kPolls; ++i)
        poll(nodes(2000, 0));
    const double unchangedCpu = (bench::cpuMs() - cpu0) / kPolls;
    const double unchangedWall = double(wall.nsecsElapsed()) / 1e6 / kPolls;
    QTest::qWait(100);
    std::printf("2,000 nodes, unchanged poll:  CPU %.2f ms per poll (wall %.2f ms); rows changed %lld, "
                "model resets %lld, frames drawn %lld\n",
                unchangedCpu, unchangedWall, qlonglong(rows.count()), qlonglong(resets.count()),
                qlonglong(frames.count()));

    frames.clear();
    const double cpu1 = bench::cpuMs();
    for (int i = 0; i < kPolls; ++i) {
        poll(nodes(2000, i + 1)); // every delay differs from the last poll
        QTest::qWait(0);
    }
    QTest::qWait(100);
    std::printf("2,000 nodes, every delay new: CPU %.2f ms per poll; frames drawn %lld over %d polls\n",
                (bench::cpuMs() - cpu1) / kPolls, qlonglong(frames.count()), kPolls);
    // One second of the running program: one poll plus the idle rest.
    std::printf("one second of polling (one unchanged poll): CPU %.2f ms\n", unchangedCpu);
    return 0;
}
