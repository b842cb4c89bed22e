#include "ui/connections/connection_table.h"

namespace ardo::connections {

namespace {

QByteArrayView idOf(const ConnectionRow &row) {
    return row.id;
}

} // namespace

bool ConnectionTable::take(const ConnectionsAnswer &answer) {
    ++m_read;
    bool changed = false;
    for (const ConnectionEntry &c : answer.entries) {
        if (const qsizetype known = knownIndex(c); known >= 0) {
            ConnectionRow &row = m_rows[std::size_t(known)];
            m_seen[std::size_t(known)] = m_read;
            row.upload = c.upload;
            row.download = c.download;
            continue;
        }
        m_rows.push_back(rowOf(c, answer, m_shared));
        m_seen.push_back(m_read);
        m_index.insert(idOf(m_rows.back()), m_rows.size() - 1);
        changed = true;
    }
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        if (m_seen[i] == m_read)
            continue;
        removeAt(i);
        changed = true;
    }
    return changed;
}

// The row the poll found while reading, once checked to be this id's, or a lookup now.
qsizetype ConnectionTable::knownIndex(const ConnectionEntry &c) const {
    // The index found earlier may be out of date, since rows move on removal, so the id there is
    // compared before it is used.
    const bool checked =
        c.row >= 0 && c.row < qsizetype(m_rows.size()) &&
        idOf(m_rows[std::size_t(c.row)]) == QByteArrayView(c.id.data(), qsizetype(c.id.size()));
    return checked ? c.row : find(c.id);
}

// The last row takes the place of the removed one.
void ConnectionTable::removeAt(std::size_t index) {
    // Must go before the row is overwritten, as the key views that row's id.
    m_index.remove(idOf(m_rows[index]));
    const std::size_t last = m_rows.size() - 1;
    if (index != last) {
        m_rows[index] = std::move(m_rows[last]);
        m_seen[index] = m_seen[last];
        m_index[idOf(m_rows[index])] = index;
    }
    m_rows.pop_back();
    m_seen.pop_back();
}

qsizetype ConnectionTable::find(std::string_view id) const {
    const auto found = m_index.constFind(QByteArrayView(id.data(), qsizetype(id.size())));
    return found == m_index.cend() ? -1 : qsizetype(*found);
}

bool ConnectionTable::remove(const QByteArray &id) {
    const qsizetype found = find(std::string_view(id.constData(), std::size_t(id.size())));
    if (found < 0)
        return false;
    removeAt(std::size_t(found));
    return true;
}

void ConnectionTable::clear() {
    m_index = {};
    m_rows = {};
    m_seen = {};
    m_shared.clear();
}

} // namespace ardo::connections
