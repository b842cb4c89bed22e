#pragma once

#include <QString>

namespace ardo {

// A free TCP port on 127.0.0.1 chosen by the system; 0 when none could be had.
int getUnusedPort();

// A random version-4 UUID as 32 lowercase hexadecimal characters.
QString uuidWithoutBash();

} // namespace ardo
