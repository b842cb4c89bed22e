// A million core lines parsed and pushed through the Logs page's ring model, with
// the page's filter proxy over it, in batches as the file follower delivers them:
// resident memory after 10k, 100k and 1M lines (it must stay flat once the ring is
// full) and the time per line.
#include "bench_util.h"

#include "ui/logs/log_filter_model.h"
#include "ui/logs/log_line.h"
#include "ui/logs/log_list_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace ardo;

namespace {

QByteArray coreLine(long i) {
    static const char *const levels[] = {"INFO", "INFO", "DEBUG", "WARN", "INFO", "ERROR"};
    return QByteArray("+0800 2026-12-16 12:00:00 \x1b[36m") + levels[i % 6] + "\x1b[0m [" +
           QByteArray::number(qint64(1000000 + i)) +
           " 0ms] inbound/mixed[mixed-in]: inbound connection from 127.0.0.1:" +
           QByteArray::number(qint64(1024 + i % 60000)) + " to example-" + QByteArray::number(qint64(i)) +
           ".test:443";
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    constexpr long kTotal = 1000000;
    constexpr long kBatch = 100;
    LogListModel lines;
    LogFilterModel view;
    view.setLines(&lines);
    view.setSearch(QStringLiteral("example-9"));

    std::printf("%-34s resident %7.1f MiB\n", "before any line", bench::residentMiB());
    QElapsedTimer total;
    total.start();
    QElapsedTimer phase;
    phase.start();
    long phaseStart = 0;
    for (long sent = 0; sent < kTotal;) {
        std::vector<LogLine> batch;
        batch.reserve(kBatch);
        for (long i = 0; i < kBatch; ++i, ++sent)
            batch.push_back(parseCoreLine(coreLine(sent), 0));
        lines.append(std::move(batch));
        if (sent == 10000 || sent == 100000 || sent == kTotal) {
            const double ns = double(phase.nsecsElapsed()) / double(sent - phaseStart);
            std::printf(
                "after %7ld lines: %5d kept, %4d shown  resident %7.1f MiB  %7.0f ns/line (this stretch)\n",
                sent, lines.rowCount(), view.rowCount(), bench::residentMiB(), ns);
            phase.restart();
            phaseStart = sent;
        }
    }
    std::printf("%-34s %7.0f ns/line (making the raw line, parsing, ring, filter)\n", "whole run",
                double(total.nsecsElapsed()) / kTotal);

    // The same through the ring and filter alone, the lines made beforehand in batches
    // outside the clock: what the model costs apart from reading the core's format.
    {
        LogListModel bare;
        LogFilterModel bareView;
        bareView.setLines(&bare);
        bareView.setSearch(QStringLiteral("example-9"));
        qint64 nanos = 0;
        for (long sent = 0; sent < kTotal;) {
            std::vector<LogLine> batch;
            batch.reserve(kBatch);
            for (long i = 0; i < kBatch; ++i, ++sent) {
                LogLine l;
                l.level = LogLevel(sent % 4);
                l.text = QStringLiteral("inbound connection to example-%1.test:443").arg(sent);
                batch.push_back(std::move(l));
            }
            QElapsedTimer t;
            t.start();
            bare.append(std::move(batch));
            nanos += t.nsecsElapsed();
        }
        std::printf("%-34s %7.0f ns/line (ring and filter only)  resident %7.1f MiB\n",
                    "whole run, lines made", double(nanos) / kTotal, bench::residentMiB());
    }

    // The filter over a full ring as the page's search field changes it.
    QElapsedTimer refilter;
    refilter.start();
    for (const char *search : {"example-99", "EXAMPLE-1", "", "nothing matches this"})
        view.setSearch(QString::fromLatin1(search));
    std::printf("%-34s %7.3f ms per change over %d lines\n", "search change",
                double(refilter.nsecsElapsed()) / 4e6, lines.rowCount());
    return 0;
}
