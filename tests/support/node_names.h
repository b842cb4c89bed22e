// The names of a node list, in order: what most node-list checks compare.
#pragma once

#include "core/node_item.h"

#include <QList>
#include <QStringList>

namespace ardo::test {

inline QStringList names(const QList<NodeItem> &nodes) {
    QStringList out;
    for (const NodeItem &n : nodes)
        out << n.name;
    return out;
}

} // namespace ardo::test
