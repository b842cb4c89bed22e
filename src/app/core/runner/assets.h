// Resources of the core runner.
#pragma once

#include <QString>

namespace ardo {

// The seed of the core's cache database ("cache.db"): an empty database written by
// the pinned core itself (scripts/make-seed-cache), copied into the group directory
// when the file there is missing or too short.
inline const QString kCoreCacheSeed = QStringLiteral(":/ArdoVPN/assets/core_db/cache.db");

} // namespace ardo
