/*
 * Switches start at login by writing or removing one desktop entry. The file's existence is the
 * whole state: isEnabled looks for it without reading it, and nothing is cached. When enabling,
 * setEnabled takes the text from entryText, whose Exec value comes from execLine.
 */
#include "platform/autostart.h"

#include "base/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace ardo::autostart {

QString entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/ardo-vpn.desktop");
}

// Works in three passes whose order matters: percent signs, quoting, then the string escape. For
// example, /opt/a$b is quoted as "/opt/a\$b" and leaves as "/opt/a\\$b" --hidden, while /opt/50%
// needs no quotes and becomes /opt/50%% --hidden.
QString execLine(const QString &program) {
    // An argument holding a reserved character is quoted, and inside the quotes ", `,
    // $ and \ are escaped; a literal % is doubled (field codes). The key's value is
    // a string, whose own escape doubles every backslash once more.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = program;
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (std::any_of(arg.cbegin(), arg.cend(), [](QChar c) { return reserved.contains(c); })) {
        QString quoted;
        for (const QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        arg = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // Must come after quoting, so that the backslashes added there are doubled too: one backslash
    // in the path becomes two inside the quotes and four here.
    arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return arg + QLatin1Char(' ') + QLatin1String(kHiddenArgument);
}

QByteArray entryText(const QString &program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Ardo-VPN\n"
                          "Comment=Starts Ardo-VPN in the tray\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "Categories=Network;\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execLine(program))
        .toUtf8();
}

bool isEnabled() {
    return QFileInfo::exists(entryPath());
}

bool setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        // Removing an entry that does not exist counts as success, so disabling twice is harmless.
        if (QFile::exists(path) && !QFile::remove(path)) {
            logError() << "the start-at-login entry could not be removed:" << path;
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        logError() << "the autostart folder could not be made:" << QFileInfo(path).absolutePath();
        return false;
    }
    // QSaveFile replaces the target only at commit, so a failed write leaves an earlier entry as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(entryText(QCoreApplication::applicationFilePath())) < 0 || !file.commit()) {
        logError() << "the start-at-login entry could not be written:" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace ardo::autostart
