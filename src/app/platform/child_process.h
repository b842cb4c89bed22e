// Child processes that never outlive the program.
#pragma once

#include <csignal>

class QProcess;

namespace ardo {

// Sets up the next child that process starts to receive signal when the thread that
// starts it ends (PR_SET_PDEATHSIG follows the forking thread, so start children from
// the main thread), and to exit at once when the program is already gone.
void endWithParent(QProcess &process, int signal = SIGTERM);

} // namespace ardo
