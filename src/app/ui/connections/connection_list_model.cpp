#include "ui/connections/connection_list_model.h"

#include <algorithm>

namespace ardo {

using connections::ConnectionRow;

ConnectionListModel::ConnectionListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int ConnectionListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConnectionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ConnectionRow &r = m_rows[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return QString::fromUtf8(r.id);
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

// Rows are told apart by their id's text as the page's table holds it: a row here is a
// copy that shares that text, so one connection's rows have one id pointer, and
// comparing or sorting pointers avoids hashing thousands of ids every read.
const char *keyOf(const ConnectionRow &row) {
    return row.id.constData();
}

} // namespace

// Where each of `next` stands, findable by key.
class ConnectionListModel::Positions {
public:
    explicit Positions(const std::vector<const ConnectionRow *> &next) {
        m_slots.reserve(next.size());
        for (std::size_t i = 0; i < next.size(); ++i)
            m_slots.push_back({keyOf(*next[i]), int(i)});
        std::sort(m_slots.begin(), m_slots.end());
    }
    // Its place in `next`, or -1.
    int find(const ConnectionRow &row) const {
        const std::pair<const char *, int> probe{keyOf(row), -1};
        const auto at = std::lower_bound(m_slots.begin(), m_slots.end(), probe);
        return at != m_slots.end() && at->first == probe.first ? at->second : -1;
    }

private:
    std::vector<std::pair<const char *, int>> m_slots;
};

namespace {

// Whether `rows` appear in `next` in the same order (others may come between them).
bool keptInOrder(const std::vector<ConnectionRow> &rows, const std::vector<const ConnectionRow *> &next) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < next.size() && kept < rows.size(); ++i)
        if (keyOf(*next[i]) == keyOf(rows[kept]))
            ++kept;
    return kept == rows.size();
}

} // namespace

// Thousands of rows change their traffic every read. A connection's texts are fixed
// when it is first read, so a kept row takes only its traffic, and the rows whose
// traffic changed are announced as one range for those two roles rather than a signal
// per row. Rows that went are removed and rows that came inserted in runs. When kept
// rows change places (the traffic order) the new order is one layout change: views keep
// their delegates and scroll position, and the page keeps its selection by id.
void ConnectionListModel::update(const std::vector<const ConnectionRow *> &next) {
    const int countBefore = int(m_rows.size());
    if (keptInOrder(m_rows, next)) {
        mergeIn(next);
    } else {
        const Positions positions(next);
        removeGone(positions);
        if (keptInOrder(m_rows, next))
            mergeIn(next);
        else
            reorder(next, positions);
    }
    if (int(m_rows.size()) != countBefore)
        Q_EMIT countChanged();
}

void ConnectionListModel::removeGone(const Positions &positions) {
    for (int end = int(m_rows.size()); end > 0;) {
        if (positions.find(m_rows[std::size_t(end - 1)]) >= 0) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > 0 && positions.find(m_rows[std::size_t(begin - 1)]) < 0)
            --begin;
        beginRemoveRows({}, begin, end - 1);
        m_rows.erase(m_rows.begin() + begin, m_rows.begin() + end);
        endRemoveRows();
        end = begin;
    }
}

void ConnectionListModel::mergeIn(const std::vector<const ConnectionRow *> &next) {
    int firstChanged = -1, lastChanged = -1;
    std::size_t j = 0;
    for (std::size_t i = 0; i < next.size();) {
        if (j < m_rows.size() && keyOf(m_rows[j]) == keyOf(*next[i])) {
            ConnectionRow &row = m_rows[j];
            if (row.upload != next[i]->upload || row.download != next[i]->download) {
                row.upload = next[i]->upload;
                row.download = next[i]->download;
                firstChanged = firstChanged < 0 ? int(j) : firstChanged;
                lastChanged = int(j);
            }
            ++i;
            ++j;
            continue;
        }
        std::size_t run = i;
        while (run < next.size() && (j >= m_rows.size() || keyOf(*next[run]) != keyOf(m_rows[j])))
            ++run;
        beginInsertRows({}, int(j), int(j + run - i) - 1);
        std::vector<ConnectionRow> added;
        added.reserve(run - i);
        for (std::size_t k = i; k < run; ++k)
            added.push_back(*next[k]);
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(j), std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
        endInsertRows();
        j += run - i;
        i = run;
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged), {UploadRole, DownloadRole});
}

// Every row left here is in `next` (removeGone ran). New rows first come in at the end,
// so that the count changes apart from the order; then one layout change.
void ConnectionListModel::reorder(const std::vector<const ConnectionRow *> &next,
                                  const Positions &positions) {
    std::vector<int> from(next.size(), -1); // each new place's row here
    for (std::size_t j = 0; j < m_rows.size(); ++j)
        from[std::size_t(positions.find(m_rows[j]))] = int(j);
    std::vector<ConnectionRow> added;
    for (std::size_t i = 0; i < next.size(); ++i)
        if (from[i] < 0) {
            from[i] = int(m_rows.size() + added.size());
            added.push_back(*next[i]);
        }
    if (!added.empty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + added.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
        endInsertRows();
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<ConnectionRow> rows;
    rows.reserve(next.size());
    for (std::size_t i = 0; i < next.size(); ++i) {
        rows.push_back(std::move(m_rows[std::size_t(from[i])]));
        // The traffic is what a kept row takes.
        rows.back().upload = next[i]->upload;
        rows.back().download = next[i]->download;
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    std::vector<int> to(next.size());
    for (std::size_t i = 0; i < next.size(); ++i)
        to[std::size_t(from[i])] = int(i);
    for (const QModelIndex &old : before)
        after.append(index(to[std::size_t(old.row())]));
    m_rows = std::move(rows);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ConnectionListModel::remove(const QByteArray &id) {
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
