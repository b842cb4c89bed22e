// Checks on the core binary before the system is asked to run it with CAP_NET_ADMIN.
#pragma once

#include <QString>

namespace ardo::host::core_launch {

// True when the user running this program can change the program at path: the file
// itself, or the folder holding it (a rename swaps it). What the system grants such
// a program, it grants to whatever the user's other programs put there.
bool userCanReplace(const QString &path);

} // namespace ardo::host::core_launch
