#include "platform/app_paths.h"

#include "settings/build_settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace ardo::paths {

namespace {
QString g_root;
}

void setStateRoot(const QString &dir) {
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

QString ensurePrivateDir(const QString &dir) {
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

} // namespace ardo::paths
