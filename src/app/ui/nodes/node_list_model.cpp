/*
 * Serves the nodes to views and hands each new list to the base class's syncRows, which gets the
 * stored rows, the node name as key and a function that merges a new record into its row. The
 * merge keeps the row's identity and reports whether a compared field changed.
 */
#include "ui/nodes/node_list_model.h"

namespace ardo {

NodeListModel::NodeListModel(QObject *parent)
    : KeyedListModel(parent) {}

int NodeListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_nodes.size());
}

// The row is checked against the current size, so an index from before a shrink gives an empty
// value instead of reading past the list.
QVariant NodeListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_nodes.size())
        return {};
    const NodeItem &n = m_nodes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return n.name;
    case TypeRole:
        return n.type;
    case NowRole:
        return n.now;
    case DelayRole:
        return n.delay;
    case IsTestingRole:
        return n.isTesting;
    case SelectedRole:
        return n.selected;
    case IdRole:
        return n.id;
    default:
        return {};
    }
}

// QML reserves the word id, hence nodeId.
QHash<int, QByteArray> NodeListModel::roleNames() const {
    return {{NameRole, "name"},           {TypeRole, "type"},         {NowRole, "now"},  {DelayRole, "delay"},
            {IsTestingRole, "isTesting"}, {SelectedRole, "selected"}, {IdRole, "nodeId"}};
}

void NodeListModel::update(const QList<NodeItem> &nodes) {
    syncRows(
        m_nodes, nodes, [](const NodeItem &n) { return n.name; },
        [](NodeItem &row, const NodeItem &next) {
            // Every poll gives each record a fresh id; a row keeps its first one, so a poll
            // that changes nothing repaints nothing.
            const bool differs = row.type != next.type || row.now != next.now || row.delay != next.delay ||
                                 row.isTesting != next.isTesting || row.selected != next.selected;
            // Only an empty id is replaced: a row without one takes the new record's, a row with
            // "x1" keeps it when "x2" arrives. Copied out now because the next line overwrites the
            // whole row, which is also why differs is computed first.
            const QString id = row.id.isEmpty() ? next.id : row.id;
            row = next;
            row.id = id;
            return differs;
        });
}

} // namespace ardo
