#include "ui/connections/connections_backend.h"

#include "core/core_handler.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "ui/common/page_task.h"

#include <QDateTime>

namespace ardo {

using connections::Order;

ConnectionsBackend::ConnectionsBackend(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_model(new ConnectionListModel(this))
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    if (!store)
        return;
    connect(store, &GlobalProvider::coreHandlerReady, this, &ConnectionsBackend::follow);
    // A stopped core has no connections; the next core's come with its first read.
    connect(store, &GlobalProvider::coreStatusChanged, this, [this] {
        if (m_store && m_store->coreStatus() != CoreStatus::running)
            clear();
    });
}

ConnectionsBackend *ConnectionsBackend::create(QQmlEngine *, QJSEngine *) {
    return new ConnectionsBackend(GlobalProvider::instance());
}

ClashApi *ConnectionsBackend::api() const {
    if (!m_store || !m_store->coreHandler)
        return nullptr;
    return m_store->coreHandler->clashApi();
}

void ConnectionsBackend::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    follow();
    if (!active)
        clear();
    Q_EMIT activeChanged();
}

// Listens to the poll's reads while active, and to nothing otherwise.
void ConnectionsBackend::follow() {
    ClashApi *now = m_active ? api() : nullptr;
    if (now == m_followed && (now != nullptr) == bool(m_following))
        return;
    disconnect(m_following);
    m_following = {};
    if (m_followed)
        m_followed->findConnectionRow = {};
    m_followed = now;
    if (now) {
        m_following = connect(now, &ClashApi::connectionsRead, this, &ConnectionsBackend::takeAnswer);
        now->findConnectionRow = [this](std::string_view id) { return knownRow(id); };
    }
}

void ConnectionsBackend::clear() {
    m_table.clear();
    m_arranged = {};
    m_arrangedValid = false;
    m_model->update({});
}

// A malformed answer never comes here: the poll reports it and the last list stays.
void ConnectionsBackend::takeAnswer(const ConnectionsAnswer &answer) {
    // Newest first depends only on which connections there are: while none came or
    // went, the order stands and only the traffic is new.
    if (m_table.take(answer) || m_order == Order::mostTraffic)
        m_arrangedValid = false;
    const qint64 now = m_clock();
    if (now != std::exchange(m_nowMs, now))
        Q_EMIT nowMsChanged();
    rearrange();
}

void ConnectionsBackend::rearrange() {
    if (!m_arrangedValid) {
        m_arranged = connections::arranged(m_table.rows(), m_order, m_filter);
        m_arrangedValid = true;
    }
    m_model->update(m_arranged);
}

void ConnectionsBackend::setFilterText(const QString &text) {
    if (text == m_filter)
        return;
    m_filter = text;
    m_arrangedValid = false;
    rearrange();
    Q_EMIT filterTextChanged();
}

void ConnectionsBackend::setSortByTraffic(bool byTraffic) {
    const Order order = byTraffic ? Order::mostTraffic : Order::newestFirst;
    if (order == m_order)
        return;
    m_order = order;
    m_arrangedValid = false;
    rearrange();
    Q_EMIT sortByTrafficChanged();
}

QCoro::Task<> ConnectionsBackend::sendClose(QString id) {
    QPointer<ClashApi> api = this->api();
    if (!api)
        co_return;
    try {
        if (id.isEmpty())
            co_await api->closeAllConnections();
        else
            co_await api->closeConnection(id);
    } catch (const std::exception &e) {
        showSnack(exceptionText(e), true);
        co_return;
    }
    // Gone from the list at once; the next read agrees.
    if (id.isEmpty()) {
        clear();
    } else {
        const QByteArray gone = id.toUtf8();
        if (m_table.remove(gone))
            m_arrangedValid = false;
        m_model->remove(gone);
    }
}

QCoro::QmlTask ConnectionsBackend::closeConnection(const QString &id) {
    // Empty would close them all.
    if (id.isEmpty())
        return nothingToDo();
    return sendClose(id);
}

QCoro::QmlTask ConnectionsBackend::closeAll() {
    return sendClose(QString());
}

} // namespace ardo
