/*
 * Serves a list of nodes to views and takes in each new read of it through update. If the names
 * match position by position, rows are overwritten in place and only the changed ones are
 * signalled. Any other difference in names, order or length replaces the whole list with a model
 * reset.
 */
#include "ui/node_list_model.h"

namespace ardo {

NodeListModel::NodeListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int NodeListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_nodes.size());
}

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

QHash<int, QByteArray> NodeListModel::roleNames() const {
    // QML reserves the word id, so the node's id goes out as nodeId.
    return {{NameRole, "name"},           {TypeRole, "type"},         {NowRole, "now"},  {DelayRole, "delay"},
            {IsTestingRole, "isTesting"}, {SelectedRole, "selected"}, {IdRole, "nodeId"}};
}

void NodeListModel::update(const QList<NodeItem> &nodes) {
    bool sameShape = nodes.size() == m_nodes.size();
    // sameShape also guards the indexing: with unequal sizes the loop never starts, so it can't
    // read past m_nodes. A, B becoming B, A has equal sizes but fails at row 0 and resets.
    for (qsizetype i = 0; sameShape && i < nodes.size(); ++i)
        sameShape = nodes[i].name == m_nodes[i].name;
    if (!sameShape) {
        beginResetModel();
        m_nodes = nodes;
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const NodeItem &a = m_nodes[i];
        const NodeItem &b = nodes[i];
        // Every poll gives each record a fresh id; a row keeps its first one, so a poll
        // that changes nothing repaints nothing.
        const bool differs = a.type != b.type || a.now != b.now || a.delay != b.delay ||
                             a.isTesting != b.isTesting || a.selected != b.selected;
        // Here a refers to the row itself, so the comparison and this copy must come before the
        // row is overwritten.
        const QString id = a.id;
        m_nodes[i] = b;
        m_nodes[i].id = id;
        // One signal per changed row: if only the third node's delay goes from 40 to 55, only row
        // 2 is announced.
        if (differs)
            Q_EMIT dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
    }
}

} // namespace ardo
