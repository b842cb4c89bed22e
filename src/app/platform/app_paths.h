// Where the program keeps its state. Everything lives under the user's normal
// config and data locations unless a state root is set (ardoctl --state, tests).
#pragma once

#include <QString>

namespace ardo::paths {

void setStateRoot(const QString &dir);
QString stateRoot(); // empty: the user's normal locations

QString configDir();                          // preference document, credential fallback
QString dataDir();                            // group directory and logs
QString groupDir();                           // shared with the core process; created 0700
// mkpath + chmod 0700; returns dir. Throws APPException (saying why) for a folder that
// is a link or not a folder, belongs to another user, or cannot be made private.
QString ensurePrivateDir(const QString &dir);

} // namespace ardo::paths
