#include "platform/working_set.h"

#include <QFile>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ardo {

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

} // namespace

long releaseIdleMemory() {
    ::malloc_trim(0);
    const long before = residentKiB();
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    // "start-end perms offset dev inode path": read-only mappings of files only. A
    // writable one may hold changed pages, and anonymous memory would have to go to
    // swap.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields[5].startsWith('/') || fields[1].contains('w'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool startOk = false, endOk = false;
        const quintptr start = range.value(0).toULongLong(&startOk, 16);
        const quintptr end = range.value(1).toULongLong(&endOk, 16);
        // The addresses are the kernel's own, read back from the maps file.
        if (startOk && endOk && end > start)
            ::madvise(reinterpret_cast<void *>(start), end - start, // NOLINT(performance-no-int-to-ptr)
                      MADV_PAGEOUT);
    }
    return before - residentKiB();
}

} // namespace ardo
