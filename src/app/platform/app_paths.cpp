/*
 * Resolves the config, data and group folders from one process-wide root, or from the standard
 * locations while that root is empty, and creates them on demand. The getters and
 * checkStateFolders share privateDirProblem, but a getter only logs a problem and still returns
 * the path, whereas the check throws. A root therefore has to be set before the check runs, or
 * other folders are checked than the ones used later.
 */
#include "platform/app_paths.h"

#include "base/logger.h"
#include "base/types.h"
#include "settings/build_settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ardo::paths {

namespace {
QString g_root;
}

void setStateRoot(const QString &dir) {
    // Resolved once, so a later change of working directory does not move the state. Empty is kept
    // apart because QDir would turn it into the working directory.
    g_root = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString stateRoot() {
    return g_root;
}

QString configDir() {
    if (!g_root.isEmpty())
        return ensurePrivateDir(g_root + QStringLiteral("/config"));
    return ensurePrivateDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString dataDir() {
    if (!g_root.isEmpty())
        return ensurePrivateDir(g_root + QStringLiteral("/data"));
    return ensurePrivateDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString groupDir() {
    return ensurePrivateDir(dataDir() + QStringLiteral("/group.") +
                            settings::value(QStringLiteral("APP_ID")));
}

std::optional<QString> privateDirProblem(const QString &dir) {
    // The result can be ignored: if the folder is still missing, lstat fails below and supplies
    // the reason.
    QDir().mkpath(dir);
    // The folders hold the credential fallback, the preference document and the
    // core's pid file: one prepared by someone else (or a link to elsewhere) is not
    // used, and one that cannot be made private is not trusted.
    struct stat info {};
    const QByteArray path = QFile::encodeName(dir);
    // lstat does not follow a final link, so a link to a folder fails the folder test instead of
    // passing as its target.
    if (::lstat(path.constData(), &info) != 0)
        return QStringLiteral("%1 cannot be created: %2")
            .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(dir);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(dir);
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return QStringLiteral("%1 cannot be made private: %2")
            .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

QString ensurePrivateDir(const QString &dir) {
    if (const auto problem = privateDirProblem(dir))
        logError() << "state folder:" << *problem;
    return dir;
}

void checkStateFolders() {
    const auto check = [](const QString &dir) {
        if (const auto problem = privateDirProblem(dir))
            throw APPException(*problem);
    };
    check(g_root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                           : g_root + QStringLiteral("/config"));
    const QString data = g_root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                          : g_root + QStringLiteral("/data");
    // The data folder is checked before the group folder is created inside it.
    check(data);
    check(data + QStringLiteral("/group.") + settings::value(QStringLiteral("APP_ID")));
}

} // namespace ardo::paths
