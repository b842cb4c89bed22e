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
        if (const auto found = m_index.constFind(QByteArrayView(c.id.data(), qsizetype(c.id.size())));
            found != m_index.cend()) {
            ConnectionRow &row = m_rows[*found];
            m_seen[*found] = m_read;
            row.upload = c.upload;
            row.download = c.download;
            continue;
        }
        m_rows.push_back(rowOf(c, answer));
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

// The last row takes the place of the removed one.
void ConnectionTable::removeAt(std::size_t index) {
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

bool ConnectionTable::remove(const QByteArray &id) {
    const auto found = m_index.constFind(QByteArrayView(id));
    if (found == m_index.cend())
        return false;
    removeAt(*found);
    return true;
}

void ConnectionTable::clear() {
    m_index = {};
    m_rows = {};
    m_seen = {};
}

} // namespace ardo::connections
