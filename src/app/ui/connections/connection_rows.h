// The rows of the Connections page, read from the control API's /connections answer:
// what each live connection shows (destination, the node and chain carrying it, the
// rule that chose it, network, traffic, start), how rows are ordered and filtered.
// Pure functions, checked by a table test.
#pragma once

#include "core/clash_api.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ardo::connections {

struct ConnectionRow {
    QString id;
    // host:port, the sniffed or asked-for domain when there is one, else the address.
    QString destination;
    // The node that carries it (the last hop), and the whole chain from the first group
    // to that node ("proxy › node-1").
    QString node;
    QString chain;
    QString rule;
    QString network; // "tcp" or "udp"
    std::int64_t upload = 0;
    std::int64_t download = 0;
    std::int64_t startMs = 0; // since the epoch; 0 when the core gave no readable time
};

enum class Order { newestFirst, mostTraffic };

// The connections of an answer as the core sent it, in the core's order. A connection
// already in `previous` (the last read) keeps its texts and takes only its new traffic:
// with thousands listed, reading every text anew is most of a read's cost. Entries that
// are not objects or carry no id are skipped; a field of the wrong type reads as empty
// or 0. Throws APPException when the answer is not a JSON object or "connections" is
// present but not a list.
std::vector<ConnectionRow> rowsFrom(const QByteArray &answer,
                                    const std::vector<ConnectionRow> &previous = {});

// The rows the filter text matches, newest first or most traffic first; equal rows by
// id, so that a row does not move between reads while nothing about it changed.
std::vector<ConnectionRow> arranged(const std::vector<ConnectionRow> &all, Order order,
                                    const QString &filter);

// "example.com:443", "[2001:db8::1]:443", "192.0.2.1:53"; without a port, the host.
QString destinationText(const QString &host, const QString &ip, const QString &port);

// An RFC 3339 time as the core writes it (fractions of any length, "Z" or an offset)
// in milliseconds since the epoch; 0 when it cannot be read.
std::int64_t parseStartMs(std::string_view text);

// Case-insensitive: the filter's words must each appear in the destination, node,
// chain, rule or network.
bool matches(const ConnectionRow &row, const QString &filter);

} // namespace ardo::connections
