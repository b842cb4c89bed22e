#include "platform/child_process.h"

#include <QProcess>

#include <sys/prctl.h>
#include <unistd.h>

namespace ardo {

void endWithParent(QProcess &process, int signal) {
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent, signal] {
        // In the child between fork and exec: only async-signal-safe calls.
        ::prctl(PR_SET_PDEATHSIG, signal);
        if (::getppid() != parent)
            ::_exit(127); // the parent is already gone
    });
}

} // namespace ardo
