// Start at login, the freedesktop way: an entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart) that every desktop (GNOME, KDE, Xfce, and sessions that
// honour the same folder) runs at login. It starts the program with --hidden, so it
// waits in the tray (or minimised where there is no tray).
#pragma once

#include <QByteArray>
#include <QString>

namespace ardo::autostart {

// The argument of a start that shows no window.
inline constexpr char kHiddenArgument[] = "--hidden";

QString entryPath();
// The entry's text for the program at `program`.
QByteArray entryText(const QString &program);
// The Exec key's value for `program` started with --hidden, quoted and escaped as
// desktop entries require.
QString execLine(const QString &program);
bool isEnabled();
// Writes (for this program's own file) or removes the entry; false, with a log line,
// when that failed.
bool setEnabled(bool enabled);

} // namespace ardo::autostart
