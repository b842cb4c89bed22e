#include "linux/core_lock.h"

#include "platform/app_paths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ardo::host {

QString CoreLock::path() {
    return paths::groupDir() + QStringLiteral("/core.lock");
}

bool CoreLock::acquire(const QString &lockPath, qint64 *holder) {
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (holder) {
            // The holder writes its pid after taking the lock; only informative.
            char buffer[32] = {};
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            *holder = n > 0 ? QByteArray(buffer, int(n)).trimmed().toLongLong() : 0;
        }
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    const bool noted =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size();
    Q_UNUSED(noted); // the lock holds without the note; the pid only improves the message
    m_fd = fd;
    return true;
}

void CoreLock::release() {
    if (m_fd < 0)
        return;
    // The file stays: removing it could let a third process lock a fresh inode while
    // a second one still waits on this one.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace ardo::host
