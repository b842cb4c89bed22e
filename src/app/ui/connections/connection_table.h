// The live connections by id, kept from read to read: an answer updates the traffic of
// the connections it lists again, adds the new ones (their texts made once) and drops
// those the core no longer lists. With thousands listed every second, a read costs a
// lookup per connection and makes no text for a connection already known.
#pragma once

#include "ui/connections/connection_rows.h"

#include <QByteArrayView>
#include <QHash>

#include <string_view>
#include <vector>

namespace ardo::connections {

class ConnectionTable {
public:
    // Answers whether connections came or went (not only traffic changed). An id listed
    // twice counts once.
    bool take(const ConnectionsAnswer &answer);
    // In no particular order; valid until the next change.
    const std::vector<ConnectionRow> &rows() const { return m_rows; }
    bool remove(const QByteArray &id);
    // A connection's row in rows(), or -1.
    qsizetype find(std::string_view id) const;
    void clear();

private:
    qsizetype knownIndex(const ConnectionEntry &entry) const;
    void removeAt(std::size_t index);

    std::vector<ConnectionRow> m_rows;
    RepeatedTexts m_shared;
    std::vector<std::uint64_t> m_seen; // per row: the read that last listed it
    // Keys view the rows' own ids, whose text stays put while a row moves.
    QHash<QByteArrayView, std::size_t> m_index;
    std::uint64_t m_read = 0;
};

} // namespace ardo::connections
