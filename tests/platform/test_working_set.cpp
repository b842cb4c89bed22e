// Memory given back while the program waits in the tray: clean pages of files it maps
// read-only leave memory and come back intact on the next read, and nothing that was
// written (a private copy of a file, the heap) is lost.
#include "platform/working_set.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ardo;

namespace {

constexpr size_t kPages = 256;

// The resident kilobytes of this process's mapping at `at`.
long residentKiB(const void *at) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray start = QByteArray::number(quintptr(at), 16) + '-';
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith(start))
            inside = true;
        else if (inside && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

class WorkingSetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanFilePagesLeaveAndComeBackIntact() {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t length = kPages * page;
        QByteArray content(qsizetype(length), '\0');
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 + i / 4096);
        // On the disk, not a memory file system, as libraries and fonts are.
        QTemporaryFile file(QDir::current().filePath(QStringLiteral("working-set-XXXXXX")));
        QVERIFY(file.open());
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.flush());
        QCOMPARE(fdatasync(file.handle()), 0); // clean pages: the kernel may drop them without writing

        auto *readOnly = static_cast<char *>(mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.handle(), 0));
        auto *copy =
            static_cast<char *>(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
        QVERIFY(readOnly != MAP_FAILED && copy != MAP_FAILED);
        volatile char sum = 0;
        for (size_t i = 0; i < length; i += page)
            sum = char(sum + readOnly[i]);
        std::memset(copy, 'x', length); // this process's own pages now
        std::vector<char> heap(length, 'y');
        const long mappedKiB = long(length / 1024);
        QCOMPARE(residentKiB(readOnly), mappedKiB);

        QVERIFY(releaseIdleMemory() > 0);
        QVERIFY2(residentKiB(readOnly) < mappedKiB / 2, qPrintable(QString::number(residentKiB(readOnly))));
        QCOMPARE(QByteArray(readOnly, qsizetype(length)), content);
        QCOMPARE(QByteArray(copy, qsizetype(length)), QByteArray(qsizetype(length), 'x'));
        QVERIFY(std::all_of(heap.begin(), heap.end(), [](char c) { return c == 'y'; }));
        munmap(readOnly, length);
        munmap(copy, length);
    }
};

QTEST_GUILESS_MAIN(WorkingSetTest)
#include "test_working_set.moc"
