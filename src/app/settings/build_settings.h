// Build settings (endpoints of outside services, the application identifier).
// The environment variable ARDO_<NAME> overrides the compiled value.
#pragma once

#include <QString>
#include <QStringList>

namespace ardo::settings {

QString value(const QString &name);
// A setting that holds several entries separated by white space.
QStringList list(const QString &name);
// The application identifier; the channel is named after it.
inline QString appId() {
    return value(QStringLiteral("APP_ID"));
}

} // namespace ardo::settings
