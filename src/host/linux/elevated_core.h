// Checks on the core binary before it is run with CAP_NET_ADMIN.
#pragma once

#include <QString>

namespace ardo::host::core_launch {

// The first of path (links resolved) and the folders above it that an account other
// than root could change: owned by another account, or writable by group or others
// (a folder with the sticky bit excepted, as there only an entry's owner may rename
// it). Empty when only root can replace the program. What the system grants such a
// program, it would grant to whatever that account puts there, so it is never
// elevated. A path that does not exist is returned as it is.
QString replaceableBy(const QString &path);

// True when running path gives this user CAP_NET_ADMIN without asking anyone: the
// user may execute it and it carries that capability as a permitted, effective file
// capability (setcap cap_net_admin+ep).
bool fileCapabilityGrantsNetAdmin(const QString &path);

} // namespace ardo::host::core_launch
