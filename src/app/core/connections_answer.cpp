/*
 * Reads one /connections answer in a single forward pass with simdjson's on-demand parser.
 * readConnectionsAnswer gives the text the spare room the parser needs, then walks the root
 * object's fields; readList counts the connections and passes each to readEntry when entries are
 * wanted. Values are read in document order, and those left unread are skipped by the iteration.
 * Errors split in two: inside an entry a field of the wrong type passes as empty or 0, while
 * broken JSON ends the read with an APPException.
 */
#include "core/connections_answer.h"

#include "base/types.h"

#include <algorithm>
#include <limits>
#include <simdjson.h>

namespace ardo {

namespace {

namespace od = simdjson::ondemand;

[[noreturn]] void fail(const QString &why) {
    throw APPException(why);
}

[[noreturn]] void cutShort(simdjson::error_code error) {
    fail(QStringLiteral("control API answer is not valid JSON (%1)")
             .arg(QString::fromUtf8(simdjson::error_message(error))));
}

// A value of another type than expected reads as empty; anything else wrong with the
// text stops the whole read.
bool wrongType(simdjson::error_code error) {
    if (error == simdjson::INCORRECT_TYPE)
        return true;
    if (error != simdjson::SUCCESS)
        cutShort(error);
    return false;
}

bool isType(od::value &value, od::json_type wanted) {
    od::json_type type{};
    if (const auto error = value.type().get(type))
        cutShort(error);
    return type == wanted;
}

// Leaves `out` untouched when the value is not a string. The view points into the parser's string
// buffer, where simdjson writes the unescaped text.
void textInto(od::value value, std::string_view &out) {
    std::string_view text;
    if (isType(value, od::json_type::string) && !wrongType(value.get_string().get(text)))
        out = text;
}

// Traffic as a non-negative count: an integer too large is the largest, a fraction is
// cut, a negative number or another type is 0.
std::int64_t amount(od::value value) {
    if (!isType(value, od::json_type::number))
        return 0;
    od::number n;
    const simdjson::error_code error = value.get_number().get(n);
    if (error == simdjson::NUMBER_OUT_OF_RANGE || wrongType(error))
        return 0;
    switch (n.get_number_type()) {
    case od::number_type::signed_integer:
        return std::max<std::int64_t>(0, n.get_int64());
    // simdjson reports an unsigned integer only when the value does not fit a signed 64-bit one,
    // so ordinary counts do not come here.
    case od::number_type::unsigned_integer:
        return std::numeric_limits<std::int64_t>::max();
    default:
        // The clamp comes before the cast: 2.7 becomes 2 and 1e30 becomes 9.0e18, just under the
        // 64-bit maximum of about 9.22e18. Casting a double beyond that maximum would be
        // undefined.
        return std::int64_t(std::clamp(n.get_double(), 0.0, 9.0e18));
    }
}

// Stricter than amount(): a total given as 1.5, as text or as null throws instead of reading as a
// number.
qint64 total(od::value value, const char *name) {
    std::int64_t n = 0;
    if (value.get_int64().get(n) != simdjson::SUCCESS)
        fail(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(name)));
    return n;
}

// Passes each key as raw text, before any unescaping, so the callers compare names as they are
// written in the answer. A value that `each` does not read is skipped by the next step.
template <typename Each> void eachField(od::object object, Each each) {
    for (auto item : object) {
        od::field field;
        if (const auto error = std::move(item).get(field))
            cutShort(error);
        each(field.key(), field.value());
    }
}

void readMetadata(od::value value, ConnectionEntry &entry) {
    od::object metadata;
    if (wrongType(value.get_object().get(metadata)))
        return;
    eachField(metadata, [&entry](od::raw_json_string key, od::value v) {
        if (key == "network")
            textInto(v, entry.network);
        else if (key == "host")
            textInto(v, entry.host);
        else if (key == "destinationIP")
            textInto(v, entry.destinationIP);
        else if (key == "destinationPort")
            textInto(v, entry.destinationPort);
    });
}

void readChain(od::value value, ConnectionEntry &entry, std::vector<std::string_view> &hops) {
    od::array chain;
    if (wrongType(value.get_array().get(chain)))
        return;
    // The chains of all entries share one vector. If it holds 5 hops and this chain is ["a", 7,
    // "b"], firstHop is 5, the number is passed over and hopCount is 2.
    entry.firstHop = std::uint32_t(hops.size());
    for (auto item : chain) {
        if (const auto error = item.error())
            cutShort(error);
        od::value hop = item.value_unsafe();
        std::string_view name;
        if (isType(hop, od::json_type::string) && !wrongType(hop.get_string().get(name)))
            hops.push_back(name);
    }
    entry.hopCount = std::uint32_t(hops.size()) - entry.firstHop;
}

// Builds one entry and appends it only when an id was found. "chains" sorts before "id", so a
// known connection's hops have been read by the time findRow answers; of the fields after the id
// only the traffic is read.
void readEntry(od::value value, ConnectionsAnswer &out, const FindConnectionRow &findRow) {
    od::object connection;
    if (wrongType(value.get_object().get(connection)))
        return;
    ConnectionEntry entry;
    // The core writes the fields sorted by name (it encodes a map): once the id is read,
    // a known connection's metadata, rule and start are skipped; its traffic is read.
    eachField(connection, [&](od::raw_json_string key, od::value v) {
        if (key == "id") {
            textInto(v, entry.id);
            if (findRow && !entry.id.empty())
                entry.row = findRow(entry.id);
        } else if (key == "upload") {
            entry.upload = amount(v);
        } else if (key == "download") {
            entry.download = amount(v);
        } else if (entry.row >= 0) {
            return;
        } else if (key == "metadata")
            readMetadata(v, entry);
        else if (key == "start")
            textInto(v, entry.start);
        else if (key == "rule")
            textInto(v, entry.rule);
        else if (key == "chains")
            readChain(v, entry, out.hops);
    });
    if (!entry.id.empty())
        out.entries.push_back(entry);
}

void readList(od::value value, ConnectionsAnswer &out, bool withEntries, const FindConnectionRow &findRow) {
    bool none = false;
    if (const auto error = value.is_null().get(none))
        cutShort(error);
    if (none)
        return;
    od::array list;
    // Here a wrong type throws, unlike in an entry's fields: passing it over would look like zero
    // connections.
    if (wrongType(value.get_array().get(list)))
        fail(QStringLiteral("\"connections\" is not a list"));
    for (auto item : list) {
        if (const auto error = item.error())
            cutShort(error);
        od::value connection = item.value_unsafe();
        ++out.totals.connections;
        if (withEntries)
            readEntry(connection, out, findRow);
    }
}

} // namespace

ConnectionsAnswer readConnectionsAnswer(const QByteArray &body, bool withEntries,
                                        const FindConnectionRow &findRow) {
    // The reader looks up to a block past the end: a body without that room is copied.
    ConnectionsAnswer out;
    out.text = body;
    // out.text shares the body's buffer until reserve() detaches it. With 64 bytes of padding, a
    // 1000-byte body of capacity 1040 has 40 spare and is copied into room for 1064. The parser
    // must get its pointer after this step.
    if (out.text.capacity() - out.text.size() < qsizetype(simdjson::SIMDJSON_PADDING))
        out.text.reserve(out.text.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    // One parser per thread keeps its buffers from poll to poll.
    thread_local od::parser parser;
    od::document document;
    if (const auto error =
            parser
                .iterate(out.text.constData(), std::size_t(out.text.size()), std::size_t(out.text.capacity()))
                .get(document))
        cutShort(error);
    od::object root;
    if (const auto error = document.get_object().get(root))
        fail(error == simdjson::INCORRECT_TYPE ? QStringLiteral("control API answer is not a JSON object")
                                               : QStringLiteral("control API answer is not valid JSON"));
    eachField(root, [&](od::raw_json_string key, od::value v) {
        if (key == "connections")
            readList(v, out, withEntries, findRow);
        else if (key == "uploadTotal")
            out.totals.uploadTotal = total(v, "uploadTotal");
        else if (key == "downloadTotal")
            out.totals.downloadTotal = total(v, "downloadTotal");
        else if (key == "memory")
            out.totals.memory = total(v, "memory");
    });
    // Past the object's end there is nothing but white space.
    if (const char *rest = nullptr; document.current_location().get(rest) == simdjson::SUCCESS)
        fail(QStringLiteral("control API answer has text after its end"));
    // Moving a QByteArray hands over its buffer without moving the bytes, so views into out.text
    // still hold for the caller.
    return out;
}

} // namespace ardo
