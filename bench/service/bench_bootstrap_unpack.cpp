// A 16 MiB bootstrap archive unpacked while a 1 ms timer ticks on the caller's
// thread: the longest gap between ticks is how long a window would go without a
// frame. Unpacking on the caller's thread is measured for comparison.
#include "bench_util.h"

#include "service/updater.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

using namespace ardo;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Random bytes do not compress: the archive is as large as what it unpacks to.
    const QString top = dir.filePath(QStringLiteral("pkg-1.0"));
    QDir().mkpath(top);
    QFile data(top + QStringLiteral("/blob.bin"));
    if (!data.open(QIODevice::WriteOnly))
        return 1;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < 15; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        data.write(chunk);
    }
    data.close();
    const QString archivePath = dir.filePath(QStringLiteral("pkg-1.0.tar.gz"));
    if (QProcess::execute(QStringLiteral("tar"), {QStringLiteral("-czf"), archivePath, QStringLiteral("-C"),
                                                  dir.path(), QStringLiteral("pkg-1.0")}) != 0)
        return 1;
    QFile archiveFile(archivePath);
    archiveFile.open(QIODevice::ReadOnly);
    const QByteArray archive = archiveFile.readAll();
    const qint64 cap = qint64(16) << 20;

    bench::measure("unpack 15 MiB on the caller's thread", 3, [&] {
        QTemporaryDir target;
        extractTarGz(archive, target.filePath(QStringLiteral("x")), cap, 100);
    });

    for (int round = 0; round < 3; ++round) {
        QTemporaryDir target;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worstGap = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worstGap = std::max(worstGap, now - last);
            last = now;
        });
        tick.start(1);
        QCoro::waitFor(extractTarGzInBackground(archive, target.path(), cap, 100));
        tick.stop();
        std::printf("%-48s total %9.3f ms  longest event-loop gap %7.3f ms\n",
                    "unpack 15 MiB on the worker thread", double(clock.nsecsElapsed()) / 1e6,
                    double(worstGap) / 1e6);
    }
    return 0;
}
