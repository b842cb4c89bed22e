// The desktop's permission for a window to come forward: under Wayland a launcher (a
// menu, a dock, a browser opening a link) starts a program with an xdg-activation
// token in XDG_ACTIVATION_TOKEN, and only a window activated with a token may take
// the focus. A second launch hands its token over with its arguments, so the running
// program's window comes forward as far as the compositor allows (some only mark it
// as wanting attention).
#pragma once

#include <QString>
#include <QStringList>

namespace ardo::activation {

inline constexpr char kArgumentPrefix[] = "--activation-token=";

// The arguments to hand over, with this launch's token added when it has one.
QStringList withLaunchToken(QStringList arguments);
// The token among handed-over arguments, or "" when there is none or it is not one
// (a token is short printable text without spaces).
QString tokenIn(const QStringList &arguments);
// The next activation of a window uses the token (Qt's Wayland integration reads it
// from the environment once). Nothing happens on other platforms.
void useForNextActivation(const QString &token);

} // namespace ardo::activation
