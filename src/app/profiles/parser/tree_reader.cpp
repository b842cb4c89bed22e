/*
 * Turns JSON or YAML text into one ojson tree. Both readers translate their library's events into
 * calls on a shared builder, which keeps a stack of open containers, attaches each finished value
 * to the container around it and counts nodes, depth and copied text as it goes, so that an
 * oversized document stops early. Containers must be closed in the reverse order of opening, and
 * the root may be taken only once the builder is complete. The core JSON reader adds a second try
 * with comments and trailing commas blanked out. Errors leave as ParseError, with line and column
 * for bad syntax.
 */
#include "profiles/parser/tree_reader.h"

#include <yaml.h>

#include <QByteArrayView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ardo::parser {

namespace {

// Builds one value from start/end/scalar events, enforcing the limits.
class TreeBuilder {
public:
    explicit TreeBuilder(const TreeLimits &limits)
        : m_limits(limits) {}

    void startMap(std::string anchor) { start(true, std::move(anchor)); }
    void startSeq(std::string anchor) { start(false, std::move(anchor)); }

    void end() {
        if (m_stack.empty())
            throw ParseError("unbalanced document");
        // The frame leaves the stack first, so that deliver() below sees the surrounding container
        // on top. Its members still lie on the shared stacks from f.begin on.
        Frame f = std::move(m_stack.back());
        m_stack.pop_back();
        if (f.isMap && f.haveKey)
            throw ParseError("mapping ends after a key");
        // Merges wait until the end because only then are all of the mapping's own keys known, and
        // those win wherever "<<" was written.
        if (f.isMap && !f.merged.empty())
            applyMerges(f);
        ojson value = f.isMap ? finishMap(f.begin) : finishList(f.begin);
        // An anchor becomes known only when its container is finished, so an alias to it from
        // inside fails, unless an earlier node had the same name. The copy must be kept before the
        // value is moved away.
        if (!f.anchor.empty())
            remember(f.anchor, value, m_nodes - f.nodesAtStart, m_textBytes - f.textAtStart);
        deliver(std::move(value), nullptr);
    }

    // raw: the scalar's own text, used when it is a mapping key.
    void scalar(ojson value, std::string_view raw, std::string anchor) {
        countNode(1);
        m_textBytes += raw.size();
        if (!anchor.empty())
            remember(anchor, value, 1, raw.size());
        // Keys keep their spelling: "~: x" resolves to null as a value but gives the key "~", and
        // "1.50: x" gives "1.50".
        deliver(std::move(value), &raw);
    }

    // A plain "<<" key: the value (a mapping or a list of mappings) is merged into
    // the mapping under construction, YAML 1.1 style.
    void mergeKey() {
        countNode(1);
        if (m_stack.empty() || !m_stack.back().isMap || m_stack.back().haveKey)
            throw ParseError("merge key outside a mapping key");
        Frame &f = m_stack.back();
        // This text is only a placeholder that fills the key slot; the merging flag sends the next
        // value to addMerge() instead of insert(). The flag stays on this frame while a nested
        // mapping is being built as that value.
        f.key = "<<";
        f.haveKey = true;
        f.merging = true;
    }

    void key(std::string_view raw) {
        countNode(1);
        m_textBytes += raw.size();
        // The value is an empty dummy, since the raw text becomes the key. The forced flag makes
        // deliver() refuse a key that comes where none can stand.
        deliver(ojson(), &raw, true);
    }

    void alias(const std::string &anchor) {
        const auto it = m_anchors.find(anchor);
        if (it == m_anchors.end())
            throw ParseError("alias to an unknown or unfinished anchor");
        // An alias is charged for everything it copies, before the copy is made, so aliases of
        // aliases cannot grow unnoticed. With "&a [x, x]" at 3 nodes, "&b [*a, *a]" counts 1 + 3 +
        // 3 = 7.
        countNode(it->second.nodes);
        copyText(it->second.textBytes);
        // The text also goes into the running total, so that an anchored container around this
        // alias knows its full text size.
        m_textBytes += it->second.textBytes;
        // Open containers and the depth of the copy add up: with 2 open and a copy 3 deep, a limit
        // of 4 is passed although neither part exceeds it alone.
        if (m_stack.size() + it->second.depth > std::size_t(m_limits.maxDepth))
            throw ParseError("document nested too deeply");
        ojson copy = it->second.value;
        // No raw text goes along, so an alias used as a key is named by its value: an anchored "~"
        // becomes the key "null".
        deliver(std::move(copy), nullptr);
    }

    // The next value would be a mapping key.
    bool expectsKey() const { return !m_stack.empty() && m_stack.back().isMap && !m_stack.back().haveKey; }

    bool complete() const { return m_hasRoot && m_stack.empty(); }
    // Moves the root out, so call it once, and only after complete() says true.
    ojson take() { return std::move(m_root); }

private:
    // Open containers collect their members on two shared stacks (m_entries for
    // mappings, m_items for lists) and become JSON values, sized once, when they
    // end: an ordered_json object grows by copying its entries (the keys are const).
    struct Frame {
        bool isMap = false;
        // Members of an inner container lie above those of the outer one and are removed when it
        // ends, so each frame's members form one unbroken run up to the top.
        std::size_t begin = 0; // first member on its stack
        std::string anchor;
        std::string key;
        bool haveKey = false;
        std::size_t nodesAtStart = 0;
        std::size_t textAtStart = 0;
        // Key to absolute position in m_entries. The positions stay valid because inner mappings
        // add and remove only above them.
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
        bool merging = false;      // the pending value belongs to a merge key
        std::vector<ojson> merged; // mappings merged in, first one wins
    };
    struct Anchored {
        ojson value;
        std::size_t nodes = 0;
        std::size_t textBytes = 0;
        // Levels of containers: 0 for a scalar, 1 for "[1]" or an empty list, 2 for "[[1]]".
        std::size_t depth = 0;
    };

    // Mappings up to this size are searched directly; larger ones get an index.
    static constexpr std::size_t kLinearKeys = 32;

    void start(bool isMap, std::string anchor) {
        if (m_stack.size() >= std::size_t(m_limits.maxDepth))
            throw ParseError("document nested too deeply");
        countNode(1);
        Frame f;
        f.isMap = isMap;
        f.begin = isMap ? m_entries.size() : m_items.size();
        f.anchor = std::move(anchor);
        // Minus one because the container itself has just been counted and belongs to its own
        // size: "&a [1, 2]" gives 3 nodes, not 2.
        f.nodesAtStart = m_nodes - 1;
        f.textAtStart = m_textBytes;
        m_stack.push_back(std::move(f));
    }

    void countNode(std::size_t n) {
        m_nodes += n;
        if (m_nodes > m_limits.maxNodes)
            throw ParseError("document has too many values");
    }

    void copyText(std::size_t bytes) {
        m_copiedText += bytes;
        if (m_copiedText > m_limits.maxCopiedTextBytes)
            throw ParseError("document copies too much text through aliases");
    }

    void remember(const std::string &anchor, const ojson &value, std::size_t nodes, std::size_t textBytes) {
        // The kept copy costs memory like the aliases that will copy it.
        countNode(nodes);
        copyText(textBytes);
        // An anchor name used again replaces the earlier value for later aliases; copies already
        // delivered keep the old one.
        m_anchors[anchor] = Anchored{value, nodes, textBytes, depthOf(value)};
    }

    // The recursion is bounded, since the value was built under the depth limit.
    static std::size_t depthOf(const ojson &v) {
        if (!v.is_structured())
            return 0;
        std::size_t deepest = 0;
        for (const ojson &child : v)
            deepest = std::max(deepest, depthOf(child));
        return deepest + 1;
    }

    // A list or mapping used as a key becomes its compact JSON text, so "? [a, b]" gives the key
    // ["a","b"].
    static std::string keyText(const ojson &v) {
        return v.is_string() ? v.get_ref<const std::string &>() : v.dump();
    }

    void deliver(ojson value, const std::string_view *raw, bool forceKey = false) {
        // With nothing open, the value is the whole document, and there can be only one.
        if (m_stack.empty()) {
            if (m_hasRoot || forceKey)
                throw ParseError("unexpected value after the document");
            m_root = std::move(value);
            m_hasRoot = true;
            return;
        }
        Frame &parent = m_stack.back();
        if (!parent.isMap) {
            if (forceKey)
                throw ParseError("key inside a list");
            m_items.push_back(std::move(value));
            return;
        }
        // In a mapping, calls alternate between key and value, and haveKey tells which is due. For
        // "a: 1" the first call stores "a" and the second inserts 1 under it and clears the flag.
        if (!parent.haveKey) {
            parent.key = raw ? std::string(*raw) : keyText(value);
            parent.haveKey = true;
            return;
        }
        if (forceKey)
            throw ParseError("two keys in a row");
        if (parent.merging) {
            parent.merging = false;
            parent.haveKey = false;
            addMerge(parent, std::move(value));
            return;
        }
        insert(parent, std::move(value));
        parent.haveKey = false;
    }

    static void addMerge(Frame &f, ojson value) {
        if (value.is_object()) {
            f.merged.push_back(std::move(value));
            return;
        }
        if (!value.is_array())
            throw ParseError("merge key value is not a mapping");
        // Elements are appended in list order, and several "<<" keys in one mapping add to the
        // same list, so the first mention keeps its precedence. An empty "<<:" is null and is
        // refused above.
        for (ojson &element : value) {
            if (!element.is_object())
                throw ParseError("merge key list holds something other than mappings");
            f.merged.push_back(std::move(element));
        }
    }

    // Keys written in the mapping itself win; among merged mappings the earlier wins.
    void applyMerges(Frame &f) {
        std::unordered_set<std::string> present;
        for (std::size_t i = f.begin; i < m_entries.size(); ++i)
            present.insert(m_entries[i].first);
        for (ojson &source : f.merged) {
            for (auto &[key, value] : source.items()) {
                // The set takes a key only once, which settles precedence and keeps keys unique.
                // For "<<: {a: 1, b: 2}" and "b: 3" the result is b = 3, then a = 1: merged keys
                // follow the mapping's own.
                if (present.insert(key).second)
                    m_entries.emplace_back(key, std::move(value));
            }
        }
        f.merged.clear();
    }

    ojson finishMap(std::size_t begin) {
        ojson value = ojson::object();
        // Appending to the underlying vector skips the search for an equal key that the ordered
        // map does on each insertion. This is right only because insert() and applyMerges() have
        // already made the keys unique.
        auto &map = static_cast<ojson::object_t::Container &>(value.get_ref<ojson::object_t &>());
        map.reserve(m_entries.size() - begin);
        for (auto it = m_entries.begin() + std::ptrdiff_t(begin); it != m_entries.end(); ++it)
            map.emplace_back(std::move(it->first), std::move(it->second));
        // Only this mapping's run is cut off; the entries below belong to mappings that are still
        // open.
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(begin), m_entries.end());
        return value;
    }

    ojson finishList(std::size_t begin) {
        ojson value = ojson::array();
        auto &list = value.get_ref<ojson::array_t &>();
        list.reserve(m_items.size() - begin);
        for (auto it = m_items.begin() + std::ptrdiff_t(begin); it != m_items.end(); ++it)
            list.push_back(std::move(*it));
        m_items.erase(m_items.begin() + std::ptrdiff_t(begin), m_items.end());
        return value;
    }

    // A repeated key keeps its first position and takes the last value.
    void insert(Frame &f, ojson value) {
        const std::size_t count = m_entries.size() - f.begin;
        // The 33rd insertion builds the index from the 32 entries present, and it is kept up to
        // date from then on. Without it, a mapping with many keys would cost quadratic time.
        if (!f.index && count >= kLinearKeys) {
            f.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = f.begin; i < m_entries.size(); ++i)
                f.index->emplace(m_entries[i].first, i);
        }
        if (f.index) {
            // The index copies the key and records the position where the append at the end will
            // put it. So every path that adds a new entry must reach that append.
            const auto [it, added] = f.index->emplace(f.key, m_entries.size());
            if (!added) {
                m_entries[it->second].second = std::move(value);
                return;
            }
        } else {
            for (std::size_t i = f.begin; i < m_entries.size(); ++i) {
                if (m_entries[i].first == f.key) {
                    m_entries[i].second = std::move(value);
                    return;
                }
            }
        }
        m_entries.emplace_back(std::move(f.key), std::move(value));
    }

    const TreeLimits m_limits;
    std::vector<Frame> m_stack;
    std::vector<std::pair<std::string, ojson>> m_entries;
    std::vector<ojson> m_items;
    std::unordered_map<std::string, Anchored> m_anchors;
    // Besides the values and keys read, this counts the contents of aliases and the copies kept
    // for anchors.
    std::size_t m_nodes = 0;
    // Serves to measure the text of anchored values and has no limit of its own; only copied text
    // is limited.
    std::size_t m_textBytes = 0;
    std::size_t m_copiedText = 0;
    ojson m_root;
    bool m_hasRoot = false;
};

// Feeds nlohmann's SAX events into the builder.
// Thrown out of the JSON reader with the offset; the caller turns it into a place.
struct SyntaxAt {
    std::size_t offset; // of the last byte read
};

// The handlers return true to keep the library reading; trouble leaves as an exception instead of
// a false result. JSON has no anchors, so the anchor passed on is empty.
class JsonSax {
public:
    explicit JsonSax(TreeBuilder &b)
        : m_b(b) {}
    bool null() { return value(ojson(), "null"); }
    bool boolean(bool v) { return value(ojson(v), v ? "true" : "false"); }
    // Numbers and strings pass no raw text here: it would matter only for keys, which arrive
    // through key(), and for measuring anchors.
    bool number_integer(ojson::number_integer_t v) { return value(ojson(v), {}); }
    bool number_unsigned(ojson::number_unsigned_t v) { return value(ojson(v), {}); }
    bool number_float(ojson::number_float_t v, const std::string &raw) { return value(ojson(v), raw); }
    bool string(std::string &v) { return value(ojson(std::move(v)), {}); }
    bool binary(ojson::binary_t &) { throw ParseError("binary value in JSON"); }
    bool start_object(std::size_t) {
        m_b.startMap({});
        return true;
    }
    bool key(std::string &k) {
        m_b.key(k);
        return true;
    }
    bool end_object() {
        m_b.end();
        return true;
    }
    bool start_array(std::size_t) {
        m_b.startSeq({});
        return true;
    }
    bool end_array() {
        m_b.end();
        return true;
    }
    // The position counts bytes read, so the last one sits at position - 1: 5 read gives offset 4.
    // The min keeps a position of 0 from wrapping round.
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) {
        // The library's own message quotes the input; report the place only: the last
        // byte the reader took, which ends the token it could not use.
        throw SyntaxAt{position - std::min<std::size_t>(position, 1)};
    }

private:
    bool value(ojson v, std::string_view raw) {
        m_b.scalar(std::move(v), raw, {});
        return true;
    }
    TreeBuilder &m_b;
};

// An empty plain scalar counts as null, so "key:" with nothing after it gives null; a quoted ""
// does not come here and stays text.
bool isNullWord(std::string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// The YAML 1.1 words yes, no, on and off are not taken as booleans and stay text.
std::optional<bool> boolWord(std::string_view s) {
    if (s == "true" || s == "True" || s == "TRUE")
        return true;
    if (s == "false" || s == "False" || s == "FALSE")
        return false;
    return std::nullopt;
}

std::optional<ojson> canonicalInteger(std::string_view s) {
    const bool negative = !s.empty() && s.front() == '-';
    const std::string_view digits = negative ? s.substr(1) : s;
    // The largest unsigned 64-bit number has 20 digits, so longer text cannot fit.
    if (digits.empty() || digits.size() > 20)
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // Only text that the number would print back unchanged is converted. "007" and "-0" would lose
    // characters, so they stay text, as do "+5" and "0x1F", which fail the digit check.
    if ((digits.size() > 1 && digits.front() == '0') || (negative && digits == "0"))
        return std::nullopt;
    const char *first = s.data();
    const char *last = s.data() + s.size();
    if (negative) {
        std::int64_t v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc() || r.ptr != last)
            return std::nullopt;
        return ojson(v);
    }
    std::uint64_t u = 0;
    const auto r = std::from_chars(first, last, u);
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    // Stored as signed where it fits, so 9223372036854775807 is signed and 9223372036854775808
    // unsigned. Anything above 18446744073709551615 failed in from_chars and stays text.
    if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return ojson(std::int64_t(u));
    return ojson(u);
}

std::optional<ojson> canonicalFloat(std::string_view s) {
    if (s.size() > 40 || s.find_first_of(".eE") == std::string_view::npos)
        return std::nullopt;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(d))
        return std::nullopt;
    ojson v(d);
    // The round trip protects the spelling: "1.5" prints as "1.5" and becomes a number, while
    // "1.50" prints as "1.5" and "1e3" as "1000.0", so both stay text.
    if (v.dump() != s)
        return std::nullopt;
    return v;
}

// Frees the parser on every way out, including the exceptions thrown by the builder. Create it
// only after the initialisation has succeeded.
struct ParserGuard {
    yaml_parser_t *p;
    ~ParserGuard() { yaml_parser_delete(p); }
};
// Lives for one turn of the event loop, so views into the event's text must not outlast that turn.
struct EventGuard {
    yaml_event_t *e;
    ~EventGuard() { yaml_event_delete(e); }
};

// An empty result means no anchor; YAML does not allow an empty anchor name, so the two cannot be
// confused.
std::string anchorOf(const yaml_char_t *a) {
    return a ? std::string(reinterpret_cast<const char *>(a)) : std::string();
}

} // namespace

ojson resolvePlainScalar(std::string_view s) {
    if (isNullWord(s))
        return ojson();
    if (const auto b = boolWord(s))
        return ojson(*b);
    if (auto i = canonicalInteger(s))
        return std::move(*i);
    if (auto f = canonicalFloat(s))
        return std::move(*f);
    return ojson(std::string(s));
}

ojson readJsonDocument(const QByteArray &text, const TreeLimits &limits) {
    TreeBuilder builder(limits);
    JsonSax sax(builder);
    const char *begin = text.constData();
    try {
        // The return value is not needed, because a syntax error arrives as SyntaxAt. The
        // builder's own ParseError for a limit passes through without a place.
        ojson::sax_parse(begin, begin + text.size(), &sax);
    } catch (const SyntaxAt &error) {
        const qsizetype at = std::clamp<qsizetype>(qsizetype(error.offset), 0, text.size());
        const QByteArrayView before(begin, at);
        const int line = int(before.count('\n')) + 1;
        const int column = int(at - (before.lastIndexOf('\n') + 1)) + 1;
        throw ParseError("not JSON (line " + std::to_string(line) + ", column " + std::to_string(column) +
                             ")",
                         Refusal::jsonSyntax, line, column);
    }
    if (!builder.complete())
        throw ParseError("incomplete JSON document");
    return builder.take();
}

QByteArray stripCoreJsonExtras(const QByteArray &text) {
    // Comments go as the core's own filter drops them: "#" and "//" to the end of the
    // line and "/* */", outside double-quoted strings. A comma that only white space
    // separates from "}" or "]" goes too. What goes becomes spaces (line breaks stay),
    // so that a syntax error's place is the same as in the text the user has.
    QByteArray out = text;
    enum { Content, String, StringEscape, Line, Block } state = Content;
    const qsizetype n = out.size();
    // One space for each byte, even inside a multi-byte character, keeps the length and all later
    // offsets unchanged.
    const auto blank = [&out](qsizetype i) {
        if (out[i] != '\n')
            out[i] = ' ';
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        switch (state) {
        case Content:
            if (c == '"') {
                state = String;
            } else if (c == '#' || (c == '/' && i + 1 < n && text[i + 1] == '/')) {
                state = Line;
                blank(i);
            } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
                state = Block;
                blank(i);
                blank(++i);
            }
            break;
        case String:
            if (c == '\\')
                state = StringEscape;
            else if (c == '"')
                state = Content;
            break;
        case StringEscape:
            // Whatever follows a backslash is skipped, so an escaped quote does not end the
            // string.
            state = String;
            break;
        case Line:
            if (c == '\n')
                state = Content;
            blank(i);
            break;
        case Block:
            // A block comment that is not closed blanks the rest of the text, and the reader then
            // reports the missing end.
            blank(i);
            if (c == '*' && i + 1 < n && text[i + 1] == '/') {
                state = Content;
                blank(++i);
            }
            break;
        }
    }
    // Trailing commas, outside strings.
    bool inString = false, escaped = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = out[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            escaped = false;
        } else if (c == ',') {
            qsizetype j = i + 1;
            while (j < n && (out[j] == ' ' || out[j] == '\t' || out[j] == '\r' || out[j] == '\n'))
                ++j;
            // Only a comma directly before the bracket goes: "[1,]" becomes "[1 ]", but "[1,,]"
            // keeps its first comma and still fails to parse.
            if (j < n && (out[j] == '}' || out[j] == ']'))
                out[i] = ' ';
        }
    }
    return out;
}

namespace {

// Whether the text, past white space and comments, opens an object or a list: a
// YAML document should not pay for a second JSON pass.
bool opensLikeJson(const QByteArray &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < n && text[i + 1] == '/')) {
            const qsizetype end = text.indexOf('\n', i);
            // Stops on the line break, which the white space branch then skips. A comment that
            // runs to the end of the text leaves nothing to open, so the answer is false.
            i = end < 0 ? n : end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const qsizetype end = text.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            return c == '{' || c == '[';
        }
    }
    return false;
}

} // namespace

ojson readCoreJsonDocument(const QByteArray &text, const TreeLimits &limits) {
    try {
        return readJsonDocument(text, limits);
    } catch (const ParseError &) {
        // Plain JSON is the common case; only a failed read pays for the second pass.
        if (!opensLikeJson(text))
            throw;
        // Starts with a new builder, so nothing counted or half built in the first try carries
        // over. If this read fails too, its error replaces the first one.
        return readJsonDocument(stripCoreJsonExtras(text), limits);
    }
}

ojson readYamlDocument(const QByteArray &text, const TreeLimits &limits) {
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser))
        throw ParseError("YAML reader could not start");
    ParserGuard parserGuard{&parser};
    // libyaml reads from this memory without copying it, so the text must stay unchanged until the
    // loop is over.
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(text.constData()),
                                 std::size_t(text.size()));

    TreeBuilder builder(limits);
    int documents = 0;
    for (;;) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            // libyaml's problem texts are fixed phrases; they never quote the input.
            const int line = int(parser.problem_mark.line) + 1;
            const int column = int(parser.problem_mark.column) + 1;
            throw ParseError(std::string("not YAML (line ") + std::to_string(line) + ", column " +
                                 std::to_string(column) + ": " +
                                 (parser.problem ? parser.problem : "unknown problem") + ")",
                             Refusal::yamlSyntax, line, column);
        }
        EventGuard eventGuard{&event};
        switch (event.type) {
        case YAML_STREAM_END_EVENT:
            // Empty text, or text with only comments, reaches the end of the stream without a
            // document.
            if (documents == 0 || !builder.complete())
                throw ParseError("empty YAML stream");
            return builder.take();
        case YAML_DOCUMENT_START_EVENT:
            // Refused at its start, before any value of the second document reaches the builder.
            if (++documents > 1)
                throw ParseError("YAML stream holds more than one document");
            break;
        case YAML_ALIAS_EVENT:
            builder.alias(anchorOf(event.data.alias.anchor));
            break;
        case YAML_SCALAR_EVENT: {
            const auto &s = event.data.scalar;
            const std::string_view raw(reinterpret_cast<const char *>(s.value), s.length);
            const char *tag = reinterpret_cast<const char *>(s.tag);
            // "!!str 123" and "! 123" ask for text, so they skip the resolving below. Other tags
            // are not looked at.
            const bool textTag =
                tag && (std::string_view(tag) == YAML_STR_TAG || std::string_view(tag) == "!");
            const bool plain = s.style == YAML_PLAIN_SCALAR_STYLE && !textTag;
            // Only an unquoted "<<" in key position merges. As a value, in a list or in quotes it
            // is ordinary text.
            if (plain && raw == "<<" && builder.expectsKey()) {
                builder.mergeKey();
                break;
            }
            builder.scalar(plain ? resolvePlainScalar(raw) : ojson(std::string(raw)), raw,
                           anchorOf(s.anchor));
            break;
        }
        case YAML_SEQUENCE_START_EVENT:
            builder.startSeq(anchorOf(event.data.sequence_start.anchor));
            break;
        case YAML_MAPPING_START_EVENT:
            builder.startMap(anchorOf(event.data.mapping_start.anchor));
            break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
            builder.end();
            break;
        // The start of the stream and the end of a document carry nothing to build.
        default:
            break;
        }
    }
}

} // namespace ardo::parser
