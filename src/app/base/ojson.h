// The program's one JSON value type: objects keep their members in order, so stored
// documents and configurations are written back as they were read.
#pragma once

#include <nlohmann/json.hpp>

namespace ardo {

using ojson = nlohmann::ordered_json;

} // namespace ardo
