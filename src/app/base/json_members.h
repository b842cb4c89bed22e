// Reading members of JSON objects, one way for every document the program keeps
// (preferences, profiles, the tunnel profile record, configurations): a missing or
// null member is absent; a present member of another type is an error that names
// the member, unless the caller asks for a fallback instead.
#pragma once

#include "base/ojson.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ardo::json {

// A member that is missing where it is required, of the wrong type, or out of range.
class MemberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr qint64 kMinInteger = std::numeric_limits<qint64>::min();
inline constexpr qint64 kMaxInteger = std::numeric_limits<qint64>::max();

// The member, or nullptr when object is not an object or the member is missing or null.
const ojson *member(const ojson &object, std::string_view key);
// The member at the end of a path through nested objects, or nullptr.
const ojson *memberAt(const ojson &object, std::initializer_list<std::string_view> path);

// Absent gives nullopt; another type (or an integer outside [min, max]) throws MemberError.
std::optional<bool> optionalBool(const ojson &object, std::string_view key);
std::optional<QString> optionalText(const ojson &object, std::string_view key);
std::optional<qint64> optionalInteger(const ojson &object, std::string_view key, qint64 min = kMinInteger,
                                      qint64 max = kMaxInteger);

// As above, and absent throws MemberError too.
const std::string &requiredString(const ojson &object, std::string_view key);
QString requiredText(const ojson &object, std::string_view key);
qint64 requiredInteger(const ojson &object, std::string_view key, qint64 min = kMinInteger,
                       qint64 max = kMaxInteger);

// Lenient readers for records the program wrote itself: absent or another type gives
// the fallback.
QString textOr(const ojson &object, std::string_view key, const QString &fallback = {});
bool boolOr(const ojson &object, std::string_view key, bool fallback);

// Runs one member's read. When it throws (a wrong type, a value out of range), the
// member is logged as ignored and its field keeps what it had: the rest of a stored
// document still loads.
void readOrKeepDefault(std::string_view member, const std::function<void()> &read);

} // namespace ardo::json
