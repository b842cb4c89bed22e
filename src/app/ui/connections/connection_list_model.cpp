#include "ui/connections/connection_list_model.h"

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

void ConnectionListModel::update(const std::vector<ConnectionRow> &rows) {
    syncRows(
        m_rows, rows, [](const ConnectionRow &r) { return r.id; },
        [](ConnectionRow &row, const ConnectionRow &next) {
            // Only traffic changes during a connection's life; the rest is set once.
            const bool differs = row.upload != next.upload || row.download != next.download ||
                                 row.destination != next.destination || row.chain != next.chain ||
                                 row.rule != next.rule || row.network != next.network ||
                                 row.startMs != next.startMs;
            if (differs || row.id.isEmpty())
                row = next;
            return differs;
        });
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
