// The node list the Nodes page shows. A new read, a new order or a new filter changes
// the rows in place (by node name), so views keep their scroll position and selection.
#pragma once

#include "core/node_item.h"

#include "ui/common/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace ardo {

class NodeListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the Nodes page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        TypeRole,
        NowRole,
        DelayRole,
        IsTestingRole,
        SelectedRole,
        IdRole
    };
    Q_ENUM(Role)

    explicit NodeListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void update(const QList<NodeItem> &nodes);
    const QList<NodeItem> &nodes() const { return m_nodes; }

private:
    QList<NodeItem> m_nodes;
};

} // namespace ardo
