/*
 * Uses the running executable's folder to decide whether the packaged core is mandatory, and
 * otherwise goes through the other candidates in order.
 */
#include "settings/core_path.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace ardo::settings {

// Without an application object this is false, so corePath() called that early skips the installed
// core.
bool installed() {
    // applicationDirPath() is the folder of /proc/self/exe, links resolved.
    return QCoreApplication::instance() &&
           QCoreApplication::applicationDirPath() == QLatin1String("/usr/bin");
}

QString corePath() {
    if (installed())
        return QString::fromLatin1(kInstalledCore);
    QString fromEnv = qEnvironmentVariable("ARDO_CORE_PATH");
    // Returned without a check on the file, so a wrong path does not fall through to the later
    // candidates.
    if (!fromEnv.isEmpty())
        return fromEnv;
    QString bundled = QStringLiteral(ARDO_BUNDLED_CORE_PATH);
    if (QFileInfo(bundled).isExecutable())
        return bundled;
    return QStandardPaths::findExecutable(QStringLiteral("sing-box"));
}

} // namespace ardo::settings
