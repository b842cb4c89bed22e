// Where the program keeps its state. Everything lives under the user's normal
// config and data locations unless a state root is set (ardoctl --state, tests).
#pragma once

#include <QString>

#include <optional>

namespace ardo::paths {

void setStateRoot(const QString &dir);
QString stateRoot(); // empty: the user's normal locations

QString configDir(); // preference document, credential fallback
QString dataDir();   // group directory and logs
QString groupDir();  // shared with the core process; created 0700
// mkpath + chmod 0700; returns dir. A folder that cannot be used privately is logged;
// checkStateFolders refuses it before anything else runs.
QString ensurePrivateDir(const QString &dir);
// Makes the folder and then why it cannot be used privately: a link or not a folder,
// another user's, or one that cannot be made 0700. nullopt when it can.
std::optional<QString> privateDirProblem(const QString &dir);
// Checks the configuration, data and group folders; throws APPException saying why
// for the first that cannot be used. Front-ends call it at start.
void checkStateFolders();

} // namespace ardo::paths
