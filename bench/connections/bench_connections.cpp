// The Connections page shown with 5,000 live connections, read once a second: the CPU
// time one read costs (reading the core's answer, the rows, the model and the shown
// rows) and the memory the list adds to the window with none. Needs a display (run
// under xvfb-run).
#include "bench_util.h"

#include "core/connections_answer.h"
#include "state/global_provider.h"
#include "support/main_window.h"
#include "support/temp_state.h"
#include "ui/connections/connections_backend.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <malloc.h>

using namespace ardo;

namespace {

// The core's answer as it sends it: `count` connections, every one's traffic new in
// each `round`, and in another order of traffic (the worst case for that order).
QByteArray answer(int count, int round) {
    // The fields sorted by name, as the core writes them.
    QByteArray out = R"({"connections":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const qint64 traffic = (qint64(i) * 7919 + round * 7907) % 1000003;
        out += QStringLiteral(
                   R"({"chains":["node-%1","proxy"],"download":%2,"id":"%3-0000-4000-8000-000000000000",)"
                   R"("metadata":{"destinationIP":"","destinationPort":"443","dnsMode":"normal",)"
                   R"("host":"host-%4.example.com","network":"%5","processPath":"","sniffHost":"",)"
                   R"("sourceIP":"127.0.0.1","sourcePort":"%6","type":"mixed/mixed-in"},"rule":"final",)"
                   R"("rulePayload":"","start":"2026-12-16T12:%7:%8.123456789+08:00","upload":%9})")
                   .arg(i % 40)
                   .arg(traffic * 10)
                   .arg(i, 8, 16, QLatin1Char('0'))
                   .arg(i)
                   .arg(i % 5 ? QStringLiteral("tcp") : QStringLiteral("udp"))
                   .arg(20000 + i)
                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(traffic)
                   .toUtf8();
    }
    out += R"(],"downloadTotal":123456789,"memory":12345678,"uploadTotal":1234567})";
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (!bench::hasDisplay("bench_connections"))
        return 0;
    QApplication app(argc, argv);
    test::TempState state;
    GlobalProvider store(GlobalProvider::Options{false});
    store.setLanguage(QStringLiteral("en_US"));
    store.setCoreStatus(CoreStatus::running);
    store.setScreenIndex(int(ScreenId::connections));
    test::MainWindow main;
    if (const QString why = main.open(&store, {1200, 900}); !why.isEmpty()) {
        std::printf("bench_connections: %s\n", qPrintable(why));
        return 1;
    }
    auto *backend = main.page<ConnectionsBackend>("ConnectionsBackend");
    constexpr int kCount = 5000;
    constexpr int kReads = 20;
    std::vector<QByteArray> bodies;
    for (int round = 0; round <= kReads; ++round)
        bodies.push_back(answer(kCount, round));
    const QByteArray none = answer(0, 0);

    // What the poll does with each answer while the page is shown: one read of it for the
    // totals and the rows (asking the page which connections it knows), then the rows
    // handed over.
    const auto known = [backend](std::string_view id) { return backend->knownRow(id); };
    const auto read = [&](const QByteArray &body) {
        backend->takeAnswer(readConnectionsAnswer(body, true, known));
        QCoreApplication::processEvents();
    };
    read(none);
    QTest::qWait(300);
    malloc_trim(0);
    const double emptyMiB = bench::residentMiB();

    read(bodies[0]);
    QTest::qWait(300); // the first rows are drawn
    double readMs = 0, rowsMs = 0;
    const double cpu0 = bench::cpuMs();
    const double main0 = bench::threadCpuMs();
    for (int round = 1; round <= kReads; ++round) {
        const double d0 = bench::threadCpuMs();
        const ConnectionsAnswer answer = readConnectionsAnswer(bodies[std::size_t(round)], true, known);
        const double d1 = bench::threadCpuMs();
        backend->takeAnswer(answer);
        QCoreApplication::processEvents(); // the shown rows take their new values
        readMs += d1 - d0;
        rowsMs += bench::threadCpuMs() - d1;
        QTest::qWait(0); // the changed rows are drawn
    }
    const double perRead = (bench::cpuMs() - cpu0) / kReads;
    const double mainPerRead = (bench::threadCpuMs() - main0) / kReads;
    malloc_trim(0);
    const double fullMiB = bench::residentMiB();

    std::printf(
        "5,000 connections, every row's traffic new (answer %.1f MiB), CPU per read: main thread %.2f ms "
        "(reading the answer %.2f ms, rows, model and shown rows %.2f ms), whole process with drawing "
        "%.2f ms\n",
        double(bodies[0].size()) / 1048576.0, mainPerRead, readMs / kReads, rowsMs / kReads, perRead);
    std::printf("resident memory with the page shown: %.1f MiB with none, %.1f MiB with 5,000 (+%.1f MiB)\n",
                emptyMiB, fullMiB, fullMiB - emptyMiB);

    backend->setSortByTraffic(true);
    const double cpu1 = bench::cpuMs();
    const double main1 = bench::threadCpuMs();
    for (int round = 1; round <= kReads; ++round) {
        backend->takeAnswer(readConnectionsAnswer(bodies[std::size_t(round)], true, known));
        QTest::qWait(0);
    }
    std::printf(
        "5,000 connections sorted by traffic, CPU per read: main thread %.2f ms, whole process %.2f ms\n",
        (bench::threadCpuMs() - main1) / kReads, (bench::cpuMs() - cpu1) / kReads);

    // With the page not shown the poll reads the totals alone.
    const double hidden0 = bench::threadCpuMs();
    for (int round = 1; round <= kReads; ++round)
        readConnectionsAnswer(bodies[std::size_t(round)], false);
    std::printf("5,000 connections, page not shown: the poll's read %.2f ms of CPU\n",
                (bench::threadCpuMs() - hidden0) / kReads);
    return 0;
}
