/*
 * Looks members up through one function, member(), which folds a missing key, a null and a
 * non-object into nullptr. The optional and required readers build on it and differ only in what
 * they make of that nullptr, then share the same type and range checks, which throw through
 * fail(). The lenient readers skip those checks and fall back on a type mismatch.
 */
#include "base/json_members.h"

#include "base/logger.h"

namespace ardo::json {

namespace {

[[noreturn]] void fail(std::string_view key, const char *what) {
    throw MemberError("\"" + std::string(key) + "\" " + what);
}

const ojson &required(const ojson &object, std::string_view key) {
    const ojson *v = member(object, key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

qint64 integerValue(const ojson &v, std::string_view key, qint64 min, qint64 max) {
    if (!v.is_number_integer())
        fail(key, "is not an integer");
    // Checked before the signed read, which would wrap: 18446744073709551615 would become -1 and
    // pass the range test below.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(kMaxInteger))
        fail(key, "is out of range");
    const qint64 n = v.get<qint64>();
    if (n < min || n > max)
        fail(key, "is out of range");
    return n;
}

// The result refers into v, so it is valid only while that JSON value lives unchanged.
const std::string &stringValue(const ojson &v, std::string_view key) {
    if (!v.is_string())
        fail(key, "is not a string");
    return v.get_ref<const std::string &>();
}

} // namespace

const ojson *member(const ojson &object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const ojson *memberAt(const ojson &object, std::initializer_list<std::string_view> path) {
    const ojson *at = &object;
    // A missing, null or non-object step ends the walk with nullptr; an empty path returns the
    // object itself.
    for (std::string_view key : path) {
        at = member(*at, key);
        if (!at)
            return nullptr;
    }
    return at;
}

std::optional<bool> optionalBool(const ojson &object, std::string_view key) {
    const ojson *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        fail(key, "is not a boolean");
    return v->get<bool>();
}

std::optional<QString> optionalText(const ojson &object, std::string_view key) {
    const ojson *v = member(object, key);
    if (!v)
        return std::nullopt;
    return QString::fromStdString(stringValue(*v, key));
}

std::optional<qint64> optionalInteger(const ojson &object, std::string_view key, qint64 min, qint64 max) {
    const ojson *v = member(object, key);
    if (!v)
        return std::nullopt;
    return integerValue(*v, key, min, max);
}

const std::string &requiredString(const ojson &object, std::string_view key) {
    return stringValue(required(object, key), key);
}

QString requiredText(const ojson &object, std::string_view key) {
    return QString::fromStdString(requiredString(object, key));
}

qint64 requiredInteger(const ojson &object, std::string_view key, qint64 min, qint64 max) {
    return integerValue(required(object, key), key, min, max);
}

QString textOr(const ojson &object, std::string_view key, const QString &fallback) {
    const ojson *v = member(object, key);
    return v && v->is_string() ? QString::fromStdString(v->get_ref<const std::string &>()) : fallback;
}

bool boolOr(const ojson &object, std::string_view key, bool fallback) {
    const ojson *v = member(object, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Only exceptions derived from std::exception are caught. Whatever read assigned before it threw
// stays assigned, so a callback should convert first and assign last.
void readOrKeepDefault(std::string_view member, const std::function<void()> &read) {
    try {
        read();
    } catch (const std::exception &e) {
        logError() << "stored member" << QString::fromUtf8(member.data(), qsizetype(member.size()))
                   << "ignored:" << e.what();
    }
}

} // namespace ardo::json
