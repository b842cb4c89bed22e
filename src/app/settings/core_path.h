#pragma once

#include <QString>

namespace ardo::settings {

// The sing-box binary: ARDO_CORE_PATH, else the project's own build of the pinned
// core (.tools/bin), else "sing-box" on PATH. Empty when none exists.
QString corePath();

} // namespace ardo::settings
