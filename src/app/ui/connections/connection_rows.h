// The rows of the Connections page, read from the control API's /connections answer:
// what each live connection shows (destination, the node and chain carrying it, the
// rule that chose it, network, traffic, start), how rows are ordered and filtered.
// Pure functions, checked by a table test.
#pragma once

#include "core/connections_answer.h"
#include "ui/connections/repeated_texts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace ardo::connections {

struct ConnectionRow {
    QByteArray id; // as the core names it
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

// A connection's row as first read: every text made once, here, and kept for as long
// as the connection lives (the core fixes them when it starts). The node, chain, rule
// and network come from `shared`.
ConnectionRow rowOf(const ConnectionEntry &entry, const ConnectionsAnswer &answer, RepeatedTexts &shared);

// The rows the filter text matches, newest first or most traffic first; equal rows by
// id, so that a row does not move between reads while nothing about it changed. Points
// into `all`.
std::vector<const ConnectionRow *> arranged(const std::vector<ConnectionRow> &all, Order order,
                                            const QString &filter);

// "example.com:443", "[2001:db8::1]:443", "192.0.2.1:53"; without a port, the host.
QString destinationText(const QString &host, const QString &ip, const QString &port);

// An RFC 3339 time as the core writes it (fractions of any length, "Z" or an offset)
// in milliseconds since the epoch; 0 when it cannot be read.
std::int64_t parseStartMs(std::string_view text);

// Case-insensitive: each of the filter's words must appear in the destination, node,
// chain, rule or network.
bool matches(const ConnectionRow &row, const QStringList &words);

} // namespace ardo::connections
