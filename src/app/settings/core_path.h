#pragma once

#include "settings/install_layout.h"

#include <QString>

namespace ardo::settings {

// True when this program runs from /usr/bin (see install_layout.h).
bool installed();

// The sing-box binary: the installed core for an installed program; otherwise
// ARDO_CORE_PATH, else the project's own build of the pinned core (.tools/bin), else
// "sing-box" on PATH. Empty when none exists.
QString corePath();

} // namespace ardo::settings
