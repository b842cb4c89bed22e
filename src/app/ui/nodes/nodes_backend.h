// The Nodes page: its node list, a card's tap and the latency tests.
#pragma once

#include "ui/nodes/node_list_model.h"

#include <QCoroQmlTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;

class NodesBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ardo::NodeListModel *nodes READ nodes CONSTANT FINAL)
public:
    explicit NodesBackend(GlobalProvider *store, QObject *parent = nullptr);
    static NodesBackend *create(QQmlEngine *, QJSEngine *);

    NodeListModel *nodes() const { return m_nodes; }
    // A node card: selects it at once and tells the core.
    Q_INVOKABLE void tapNode(const QString &name);
    Q_INVOKABLE void testNode(const QString &name);
    // Answers when the test of all nodes has finished.
    Q_INVOKABLE QCoro::QmlTask testAllNodes();

private:
    QPointer<GlobalProvider> m_store;
    NodeListModel *m_nodes;
};

} // namespace ardo
