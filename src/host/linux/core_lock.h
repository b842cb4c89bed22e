// "One core per state directory": the front-end that runs the core holds an
// exclusive lock on core.lock in the group directory, from before its start until the
// core has ended. A second front-end on the same state (the window and `ardoctl
// connect` without --state) finds the lock taken and refuses to start, instead of
// taking the other's live core for one left by a crashed run and ending it.
//
// The lock is flock(2) on an open file, so the kernel drops it when its holder exits
// however it ends. A lock file left behind by a crashed run therefore never blocks:
// without a live holder the file is only a file, and the next start takes it. The
// holder's descriptor is close-on-exec, so the core itself never holds the lock; a
// core that outlived its front-end is a leftover, which the new holder may end.
#pragma once

#include <QString>

namespace ardo::host {

class CoreLock {
public:
    CoreLock() = default;
    ~CoreLock() { release(); }
    CoreLock(const CoreLock &) = delete;
    CoreLock &operator=(const CoreLock &) = delete;

    // Takes the lock at `path` (created 0600) unless already held by this object.
    // False when another holder has it; `holder` then names that process when known.
    bool acquire(const QString &path, qint64 *holder = nullptr);
    void release();
    bool held() const { return m_fd >= 0; }

    static QString path(); // core.lock in the group directory

private:
    int m_fd = -1;
};

} // namespace ardo::host
