/*
 * Passes the store's nodes to the page's list model and the page's taps and latency tests back to
 * the store, naming nodes by name. The store is held weakly, so calls made without it do nothing.
 */
#include "ui/nodes/nodes_backend.h"

#include "state/global_provider.h"
#include "ui/common/page_task.h"

namespace ardo {

NodesBackend::NodesBackend(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_nodes(new NodeListModel(this)) {
    if (!store)
        return;
    // Filled once by hand, since the signal tells only of later changes.
    m_nodes->update(store->proxyNodes());
    connect(store, &GlobalProvider::proxyNodesChanged, this, [this] {
        if (m_store)
            m_nodes->update(m_store->proxyNodes());
    });
}

NodesBackend *NodesBackend::create(QQmlEngine *, QJSEngine *) {
    // Created without a parent: the QML engine owns what a singleton's create returns.
    return new NodesBackend(GlobalProvider::instance());
}

void NodesBackend::tapNode(const QString &name) {
    if (!m_store)
        return;
    // The first node with the name is switched to; an unknown name does nothing.
    for (const NodeItem &n : m_store->proxyNodes()) {
        if (n.name == name) {
            m_store->switchNode(n);
            return;
        }
    }
}

void NodesBackend::testNode(const QString &name) {
    if (m_store)
        m_store->updateSingleDelay(name);
}

QCoro::QmlTask NodesBackend::testAllNodes() {
    if (!m_store)
        return nothingToDo();
    return discardResult(m_store->updateAllDelay());
}

} // namespace ardo
