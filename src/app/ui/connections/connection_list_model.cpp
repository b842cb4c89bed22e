#include "ui/connections/connection_list_model.h"

#include <QSet>

namespace ardo {

using connections::ConnectionRow;

ConnectionListModel::ConnectionListModel(QObject *parent)
    : KeyedListModel(parent) {}

int ConnectionListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConnectionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ConnectionRow &r = m_rows[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return r.id;
    case Qt::DisplayRole:
    case DestinationRole:
        return r.destination;
    case NodeRole:
        return r.node;
    case ChainRole:
        return r.chain;
    case RuleRole:
        return r.rule;
    case NetworkRole:
        return r.network;
    case UploadRole:
        return double(r.upload);
    case DownloadRole:
        return double(r.download);
    case StartRole:
        return double(r.startMs);
    default:
        return {};
    }
}

QHash<int, QByteArray> ConnectionListModel::roleNames() const {
    return {{IdRole, "connectionId"}, {DestinationRole, "destination"},
            {NodeRole, "node"},       {ChainRole, "chain"},
            {RuleRole, "rule"},       {NetworkRole, "network"},
            {UploadRole, "upload"},   {DownloadRole, "download"},
            {StartRole, "startMs"}};
}

namespace {

bool sameShown(const ConnectionRow &a, const ConnectionRow &b) {
    return a.upload == b.upload && a.download == b.download && a.destination == b.destination &&
           a.chain == b.chain && a.rule == b.rule && a.network == b.network && a.startMs == b.startMs;
}

} // namespace

// Thousands of rows change their traffic every read: the kept rows are updated in place
// and announced as one range, rather than a signal per row. Rows that went are removed
// and rows that came are inserted in runs. Only when kept rows change their order (the
// traffic order) does it fall back to moving rows one by one.
void ConnectionListModel::update(const std::vector<ConnectionRow> &next) {
    const int countBefore = int(m_rows.size());
    QSet<QString> wanted;
    wanted.reserve(qsizetype(next.size()));
    for (const ConnectionRow &r : next)
        wanted.insert(r.id);
    for (int end = int(m_rows.size()); end > 0;) {
        if (wanted.contains(m_rows[std::size_t(end - 1)].id)) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > 0 && !wanted.contains(m_rows[std::size_t(begin - 1)].id))
            --begin;
        beginRemoveRows({}, begin, end - 1);
        m_rows.erase(m_rows.begin() + begin, m_rows.begin() + end);
        endRemoveRows();
        end = begin;
    }

    // Kept rows in the new order already: merge the new ones in.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < next.size() && kept < m_rows.size(); ++i)
        if (next[i].id == m_rows[kept].id)
            ++kept;
    if (kept == m_rows.size()) {
        int firstChanged = -1, lastChanged = -1;
        std::size_t j = 0;
        for (std::size_t i = 0; i < next.size();) {
            if (j < m_rows.size() && m_rows[j].id == next[i].id) {
                if (!sameShown(m_rows[j], next[i])) {
                    m_rows[j] = next[i];
                    firstChanged = firstChanged < 0 ? int(j) : firstChanged;
                    lastChanged = int(j);
                }
                ++i;
                ++j;
                continue;
            }
            std::size_t run = i;
            while (run < next.size() && (j >= m_rows.size() || next[run].id != m_rows[j].id))
                ++run;
            beginInsertRows({}, int(j), int(j + run - i) - 1);
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(j), next.begin() + std::ptrdiff_t(i),
                          next.begin() + std::ptrdiff_t(run));
            endInsertRows();
            j += run - i;
            i = run;
        }
        if (firstChanged >= 0)
            Q_EMIT dataChanged(index(firstChanged), index(lastChanged));
        if (int(m_rows.size()) != countBefore)
            Q_EMIT countChanged();
        return;
    }

    syncRows(
        m_rows, next, [](const ConnectionRow &r) { return r.id; },
        [](ConnectionRow &row, const ConnectionRow &wantedRow) {
            const bool differs = !sameShown(row, wantedRow);
            if (differs || row.id.isEmpty())
                row = wantedRow;
            return differs;
        });
    if (int(m_rows.size()) != countBefore)
        Q_EMIT countChanged();
}

void ConnectionListModel::remove(const QString &id) {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id != id)
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(i));
        endRemoveRows();
        Q_EMIT countChanged();
        return;
    }
}

} // namespace ardo
