// The node list: filtering and sorting for the Nodes page, switching, latency tests,
// and the routing-mode change.
#include "state/global_provider.h"

#include "base/logger.h"
#include "state/notice_service.h"

#include <algorithm>

namespace ardo {

namespace {
// Unmeasured nodes sort last: -1 as 9999, -2 as 9998.
int sortKey(const NodeItem &n) {
    return n.delay >= 0 ? n.delay : n.delay + 10000;
}

// The shown records and the reported ones are the same nodes: a latency measured on
// a shown record also holds for the reported one, so the next filter keeps it.
void carryOver(QList<NodeItem> &all, const QList<NodeItem> &shown) {
    for (NodeItem &n : all) {
        for (const NodeItem &s : shown) {
            if (s.name == n.name) {
                n.delay = s.delay;
                n.isTesting = s.isTesting;
                break;
            }
        }
    }
}
} // namespace

void GlobalProvider::setSelectedNode(const NodeItem &node) {
    const bool differs = !selectedNode || selectedNode->name != node.name || selectedNode->now != node.now;
    selectedNode = node;
    if (differs)
        Q_EMIT selectedNodeChanged();
    Q_EMIT changed();
}

void GlobalProvider::nodesChangedInPlace() {
    Q_EMIT proxyNodesChanged();
    Q_EMIT changed();
}

QCoro::Task<> GlobalProvider::filterNodes() {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    const quint64 epoch = m_nodeListEpoch;
    QList<NodeItem> list;
    std::optional<NodeItem> group;
    for (const NodeItem &n : allNodes) {
        if (n.selected)
            setSelectedNode(n);
        if (n.type == QLatin1String("URLTest")) {
            group = n;
            continue;
        }
        if (m_filterTimeout && n.delay < 0)
            continue;
        list.append(n);
    }
    if (m_sortNodesByDelay)
        std::sort(list.begin(), list.end(),
                  [](const NodeItem &a, const NodeItem &b) { return sortKey(a) < sortKey(b); });
    if (group)
        list.prepend(*group);
    co_await nodeMutex.acquire();
    if (!self)
        co_return;
    // A stop emptied the lists while this waited: the list is of a core that is gone.
    if (epoch == m_nodeListEpoch)
        setProxyNodes(std::move(list));
    nodeMutex.release();
}

QCoro::Task<Result<int>> GlobalProvider::switchNode(NodeItem node) {
    setSelectedNode(node);
    try {
        if (coreHandler && coreHandler->clashApi())
            co_await coreHandler->clashApi()->change(node.name);
    } catch (const std::exception &) {
        // The next polling read shows the core's real selection again.
    }
    co_return Result<int>::success(0);
}

QCoro::Task<Result<int>> GlobalProvider::updateSingleDelay(QString name) {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    co_await nodeMutex.acquire();
    if (!self)
        co_return Result<int>::failure(QStringLiteral("the store is gone"));
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_proxyNodes.size(); ++i)
        if (m_proxyNodes[i].name == name)
            index = i;
    if (index >= 0) {
        m_proxyNodes[index].isTesting = true;
        m_proxyNodes[index].delay = -1;
        nodesChangedInPlace();
        std::optional<int> measured;
        try {
            if (!coreHandler || !coreHandler->clashApi())
                throw APPException(QStringLiteral("no core"));
            const ApiJson reply = co_await coreHandler->clashApi()->delay(name);
            if (!self)
                co_return Result<int>::failure(QStringLiteral("the store is gone"));
            if (reply.contains("delay"))
                measured = reply["delay"].get<int>();
        } catch (const std::exception &e) {
            logError() << "latency test failed:" << exceptionText(e);
        }
        // The list may have been replaced meanwhile only by this operation's holder.
        if (index < m_proxyNodes.size() && m_proxyNodes[index].name == name) {
            if (measured)
                m_proxyNodes[index].delay = *measured;
            m_proxyNodes[index].isTesting = false;
            carryOver(allNodes, {m_proxyNodes[index]});
            nodesChangedInPlace();
        }
    }
    nodeMutex.release();
    co_return Result<int>::success(0);
}

QCoro::Task<Result<int>> GlobalProvider::updateAllDelay() {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    co_await nodeMutex.acquire();
    if (!self)
        co_return Result<int>::failure(QStringLiteral("the store is gone"));
    if (m_coreStatus == CoreStatus::running && coreHandler && coreHandler->clashApi()) {
        try {
            for (NodeItem &n : m_proxyNodes)
                n.isTesting = true;
            nodesChangedInPlace();
            const QString group = QString::fromLatin1("proxy");
            const ApiJson reply = co_await coreHandler->clashApi()->delay(group, true);
            if (!self)
                co_return Result<int>::failure(QStringLiteral("the store is gone"));
            for (NodeItem &n : m_proxyNodes) {
                n.isTesting = false;
                const std::string key = n.name.toStdString();
                n.delay = reply.contains(key) ? reply[key].get<int>() : -2;
            }
            nodesChangedInPlace();
            // Runs once the mutex is released: the list is filtered and sorted anew.
            carryOver(allNodes, m_proxyNodes);
            filterNodes();
        } catch (const std::exception &) {
            // Silent: the nodes keep isTesting until the next list replaces them.
        }
    }
    nodeMutex.release();
    co_return Result<int>::success(0);
}

QCoro::Task<> GlobalProvider::changeRouteMode(ClashModeType mode) {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    if (m_coreStatus != CoreStatus::running)
        co_return;
    setRouteType(mode);
    if (!coreHandler || !coreHandler->clashApi())
        co_return;
    const auto r = co_await coreHandler->clashApi()->changeMode(m_routeType);
    if (!self)
        co_return;
    if (r.isFailure())
        showSnack(r.message.value_or(QString()), true);
}

} // namespace ardo
