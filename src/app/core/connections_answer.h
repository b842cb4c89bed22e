// The control API's /connections answer, read once per poll: the totals the status
// shows and, for whoever lists the connections, each connection's fields. With thousands
// of connections reading the answer costs more than the rest of a poll, so it is read
// once, in place, and a connection already listed is read for its traffic only.
#pragma once

#include "core/node_item.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace ardo {

struct ConnectionEntry {
    std::string_view id;
    std::string_view network;
    std::string_view host; // the sniffed or asked-for domain; may be empty
    std::string_view destinationIP;
    std::string_view destinationPort;
    std::string_view start; // RFC 3339
    std::string_view rule;
    // The chain in ConnectionsAnswer::hops, as the core lists it: last hop first.
    std::uint32_t firstHop = 0;
    std::uint32_t hopCount = 0;
    std::int64_t upload = 0;
    std::int64_t download = 0;
    // The receiver's own row for a connection it already lists, as `findRow` answered
    // while reading, else -1. Such an entry carries only its id and traffic: a known
    // connection's texts are not read again.
    qsizetype row = -1;
};

// The texts are views into `text` and into the reading thread's parser: they stay valid
// until the next answer is read on the same thread, so they are used where they are
// handed over and never kept.
struct ConnectionsAnswer {
    TrafficData totals;
    std::vector<ConnectionEntry> entries;
    std::vector<std::string_view> hops;
    QByteArray text;
};

// The receiver's row for a connection id, or -1 when it does not list it yet.
using FindConnectionRow = std::function<qsizetype(std::string_view id)>;

// Reads the totals and the count; the entries too when `withEntries`. An entry that is
// not an object or has no id is left out (it still counts); a field of the wrong type
// reads as empty or 0. Throws APPException when the answer is not a JSON object, is cut
// short, a total is not an integer, or "connections" is neither a list nor null (none).
ConnectionsAnswer readConnectionsAnswer(const QByteArray &body, bool withEntries,
                                        const FindConnectionRow &findRow = {});

} // namespace ardo
