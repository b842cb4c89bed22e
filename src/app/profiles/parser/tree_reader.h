// Bounded readers for untrusted documents: JSON (core documents) and YAML (Clash
// documents) become plain ordered JSON values with text keys, in document order.
//
// Subscriptions come from strangers, so every read is capped:
//  - nesting deeper than maxDepth fails (deep trees would overflow the stack when
//    later copied, printed or destroyed);
//  - more than maxNodes values in one document fail (anchored values and alias
//    copies count again, so a "billion laughs" alias bomb stops early);
//  - more than maxCopiedTextBytes of text copied through YAML anchors and aliases
//    fails (one huge aliased scalar repeated many times);
//  - a mapping with many keys is indexed, so duplicate-key checks stay linear.
// Memory is therefore proportional to the input plus a fixed allowance.
//
// YAML is read with libyaml's event parser (measured against yaml-cpp and libfyaml
// by bench_parsers: fastest and smallest of the three, and long fuzzed upstream).
// Scalars: quoted or !!str-tagged ones are text; plain ones become null (~, null,
// empty), booleans (true/false in the three YAML spellings), or numbers — but only
// when the text is the number's own canonical spelling, so a numeric-looking secret
// such as 0123 or 1e5 keeps every character as text. Merge keys ("<<: *a" and
// "<<: [*a, *b]") are expanded as YAML 1.1 defines them: keys written in the mapping
// win, and among merged mappings the earlier one wins. A duplicate key keeps its first position and takes the
// last value, as the JSON reader does. A stream with more than one document fails.
#pragma once

#include "base/ojson.h"
#include "profiles/parser/parse_refusal.h"

#include <QByteArray>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace ardo::parser {

struct TreeLimits {
    int maxDepth = 64;
    std::size_t maxNodes = 1'000'000;
    std::size_t maxCopiedTextBytes = std::size_t(16) << 20;
};

// A document that cannot be read or converted. Messages never quote the input. A
// syntax error carries its place (line and column from 1).
class ParseError : public std::runtime_error {
public:
    explicit ParseError(const std::string &what, Refusal refusal = Refusal::unreadable, int line = 0,
                        int column = 0)
        : std::runtime_error(what)
        , m_refusal(refusal)
        , m_line(line)
        , m_column(column) {}
    Refusal refusal() const { return m_refusal; }
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    Refusal m_refusal;
    int m_line;
    int m_column;
};

ojson readJsonDocument(const QByteArray &text, const TreeLimits &limits = {});
ojson readYamlDocument(const QByteArray &text, const TreeLimits &limits = {});

// A core configuration document as the core reads it: JSON that may also carry
// comments ("#", "//", "/* */") and commas before a closing bracket.
ojson readCoreJsonDocument(const QByteArray &text, const TreeLimits &limits = {});
// The text with comments and trailing commas blanked out: every other byte keeps its
// place, so an error's line and column point into the original.
QByteArray stripCoreJsonExtras(const QByteArray &text);

// Makes room for n entries in an object. An ordered_json object grows by copying
// its entries (their keys are const), so objects built entry by entry reserve first.
inline ojson &reserveEntries(ojson &object, std::size_t n) {
    static_cast<ojson::object_t::Container &>(object.get_ref<ojson::object_t &>()).reserve(n);
    return object;
}

// The YAML meaning of one plain (unquoted, untagged) scalar, as described above.
ojson resolvePlainScalar(std::string_view text);

} // namespace ardo::parser
