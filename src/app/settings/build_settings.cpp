/*
 * Resolves a setting by name, from the environment before the compiled table, and splits that same
 * result for list settings.
 */
#include "settings/build_settings.h"

#include "build_settings_table.h"

#include <QRegularExpression>

namespace ardo::settings {

QString value(const QString &name) {
    const QByteArray env = qgetenv(("ARDO_" + name).toUtf8().constData());
    // A variable that is set but empty still counts, so it blanks the compiled value.
    if (!env.isNull())
        return QString::fromUtf8(env);
    for (const auto &entry : settings_table::kEntries)
        if (name == QLatin1String(entry.name))
            return QString::fromUtf8(entry.value);
    qFatal("unknown build setting %s", qPrintable(name));
}

QStringList list(const QString &name) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return value(name).split(space, Qt::SkipEmptyParts);
}

} // namespace ardo::settings
