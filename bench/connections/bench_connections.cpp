// The Connections page shown with 5,000 live connections, read once a second: the CPU
// time one read costs the process (decoding the core's answer, the rows, the model and
// the shown rows) and the memory the list adds to the window with none. Needs a
// display (run under xvfb-run).
#include "core/clash_api.h"
#include "state/global_provider.h"
#include "support/main_window.h"
#include "support/temp_state.h"
#include "ui/connections/connections_backend.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <malloc.h>

using namespace ardo;

namespace {

// The whole process (with the render thread and a software renderer's workers), or
// only the thread that reads the answer and updates the model and the shown rows.
double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double mainThreadMs() {
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / 1048576.0 : 0;
}

// The core's answer as it sends it: `count` connections, traffic moved by `round`.
QByteArray answer(int count, int round) {
    QByteArray out = R"({"downloadTotal":123456789,"uploadTotal":1234567,"connections":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out +=
            QStringLiteral(
                R"({"id":"%1-0000-4000-8000-000000000000","metadata":{"network":"%2","type":"mixed/mixed-in",)"
                R"("sourceIP":"127.0.0.1","destinationIP":"","sourcePort":"%3","destinationPort":"443",)"
                R"("host":"host-%4.example.com","sniffHost":"","dnsMode":"normal","processPath":""},)"
                R"("upload":%5,"download":%6,"start":"2026-12-16T12:%7:%8.123456789+08:00",)"
                R"("chains":["node-%9","proxy"],"rule":"final","rulePayload":""})")
                .arg(i, 8, 16, QLatin1Char('0'))
                .arg(i % 5 ? QStringLiteral("tcp") : QStringLiteral("udp"))
                .arg(20000 + i)
                .arg(i)
                .arg(qint64(i) * 10 + round * 3)
                .arg(qint64(i) * 100 + round * 1000)
                .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 40)
                .toUtf8();
    }
    out += R"(],"memory":12345678})";
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::printf("bench_connections: needs a display (run under xvfb-run); skipped\n");
        return 0;
    }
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

    // What the poll does with each answer it reads: its totals, then the answer handed over.
    const auto read = [&](const QByteArray &body) {
        ClashApi::trafficFromConnections(body);
        backend->takeAnswer(body);
        QCoreApplication::processEvents();
    };
    read(none);
    QTest::qWait(300);
    malloc_trim(0);
    const double emptyMiB = residentMiB();

    read(bodies[0]);
    QTest::qWait(300); // the first rows are drawn
    double decodeMs = 0, rowsMs = 0;
    const double cpu0 = cpuMs();
    const double main0 = mainThreadMs();
    for (int round = 1; round <= kReads; ++round) {
        const double d0 = mainThreadMs();
        ClashApi::trafficFromConnections(bodies[std::size_t(round)]);
        const double d1 = mainThreadMs();
        backend->takeAnswer(bodies[std::size_t(round)]);
        QCoreApplication::processEvents(); // the shown rows take their new values
        decodeMs += d1 - d0;
        rowsMs += mainThreadMs() - d1;
        QTest::qWait(0); // the changed rows are drawn
    }
    const double perRead = (cpuMs() - cpu0) / kReads;
    const double mainPerRead = (mainThreadMs() - main0) / kReads;
    malloc_trim(0);
    const double fullMiB = residentMiB();

    std::printf(
        "5,000 connections, every row's traffic new (answer %.1f MiB), CPU per read: main thread %.2f ms "
        "(the poll's totals %.2f ms, rows and model %.2f ms), whole process with drawing %.2f ms\n",
        double(bodies[0].size()) / 1048576.0, mainPerRead, decodeMs / kReads, rowsMs / kReads, perRead);
    std::printf("resident memory with the page shown: %.1f MiB with none, %.1f MiB with 5,000 (+%.1f MiB)\n",
                emptyMiB, fullMiB, fullMiB - emptyMiB);

    backend->setSortByTraffic(true);
    const double cpu1 = cpuMs();
    const double main1 = mainThreadMs();
    for (int round = 1; round <= kReads; ++round) {
        ClashApi::trafficFromConnections(bodies[std::size_t(kReads - round)]);
        backend->takeAnswer(bodies[std::size_t(kReads - round)]);
        QTest::qWait(0);
    }
    std::printf(
        "5,000 connections sorted by traffic, CPU per read: main thread %.2f ms, whole process %.2f ms\n",
        (mainThreadMs() - main1) / kReads, (cpuMs() - cpu1) / kReads);
    return 0;
}
