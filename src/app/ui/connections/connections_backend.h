// The Connections page: the live connections of the running core, filtered and
// ordered, and closing one or all of them. It reads nothing of its own: while the page
// is shown it takes the connection list that the store's once-a-second poll of the
// core already fetches, and that poll runs only while the window is in front.
#pragma once

#include "ui/connections/connection_list_model.h"
#include "ui/connections/connection_table.h"

#include <QCoroQmlTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class ClashApi;
class GlobalProvider;

class ConnectionsBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ardo::ConnectionListModel *connections READ connections CONSTANT FINAL)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged FINAL)
    Q_PROPERTY(bool sortByTraffic READ sortByTraffic WRITE setSortByTraffic NOTIFY sortByTrafficChanged FINAL)
    // When the rows were read, for how long each has run.
    Q_PROPERTY(double nowMs READ nowMs NOTIFY nowMsChanged FINAL)
public:
    explicit ConnectionsBackend(GlobalProvider *store, QObject *parent = nullptr);
    static ConnectionsBackend *create(QQmlEngine *, QJSEngine *);

    ConnectionListModel *connections() const { return m_model; }
    bool isActive() const { return m_active; }
    // Set by the page while it exists; rows are kept only meanwhile.
    void setActive(bool active);
    QString filterText() const { return m_filter; }
    void setFilterText(const QString &text);
    bool sortByTraffic() const { return m_order == connections::Order::mostTraffic; }
    void setSortByTraffic(bool byTraffic);
    double nowMs() const { return double(m_nowMs); }
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // Takes a /connections answer, as the poll hands it over.
    void takeAnswer(const ConnectionsAnswer &answer);
    // What the poll asks while reading an answer: the row of a connection listed already.
    qsizetype knownRow(std::string_view id) const { return m_table.find(id); }

    // Both answer once the core has been asked; a failure is shown as a notice.
    Q_INVOKABLE QCoro::QmlTask closeConnection(const QString &id);
    Q_INVOKABLE QCoro::QmlTask closeAll();

Q_SIGNALS:
    void activeChanged();
    void filterTextChanged();
    void sortByTrafficChanged();
    void nowMsChanged();

private:
    QCoro::Task<> sendClose(QString id); // empty: all
    void follow();
    void rearrange();
    void clear();
    ClashApi *api() const;

    QPointer<GlobalProvider> m_store;
    ConnectionListModel *m_model;
    QPointer<ClashApi> m_followed;
    QMetaObject::Connection m_following;
    connections::ConnectionTable m_table; // the last read, unfiltered
    // The shown rows in order, pointing into the table; kept while they stay right.
    std::vector<const connections::ConnectionRow *> m_arranged;
    bool m_arrangedValid = false;
    QString m_filter;
    connections::Order m_order = connections::Order::newestFirst;
    bool m_active = false;
    qint64 m_nowMs = 0;
    std::function<qint64()> m_clock;
};

} // namespace ardo
