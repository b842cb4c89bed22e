#include "settings/core_path.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace ardo::settings {

QString corePath() {
    QString fromEnv = qEnvironmentVariable("ARDO_CORE_PATH");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QString bundled = QStringLiteral(ARDO_BUNDLED_CORE_PATH);
    if (QFileInfo(bundled).isExecutable())
        return bundled;
    return QStandardPaths::findExecutable(QStringLiteral("sing-box"));
}

} // namespace ardo::settings
