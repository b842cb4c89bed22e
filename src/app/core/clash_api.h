// Client of the running core's Clash-compatible control API on the loopback address.
#pragma once

#include "base/ojson.h"
#include "base/types.h"
#include "core/connections_answer.h"
#include "core/node_item.h"
#include "net/loopback_client.h"

#include <QCoroTask>
#include <QNetworkRequest>
#include <QObject>
#include <QUrlQuery>

#include <functional>
#include <nlohmann/json.hpp>

namespace ardo {

// Answers of the API are looked up by name, never re-emitted: a sorted map keeps the
// lookups of a large node list logarithmic.
using ApiJson = nlohmann::json;

class ClashApi : public QObject {
    Q_OBJECT
public:
    // Every request gives up after this long.
    static constexpr int kTimeoutMs = 5000;
    // The largest answer read (a node list of tens of thousands stays far below).
    static constexpr qint64 kMaxBody = qint64(64) * 1024 * 1024;

    ClashApi(int port, const QString &secret, QObject *parent = nullptr);

    QString baseUrl() const { return m_baseUrl; }
    QString authorization() const { return m_authorization; }

    // Transport: throw APPException on transport failure or time-out.
    QCoro::Task<QByteArray> httpGet(QString path, QUrlQuery query = {});
    QCoro::Task<QByteArray> httpPut(QString path, ojson body);
    QCoro::Task<Result<QByteArray>> httpPatch(QString path, ojson body);
    // Throws APPException on transport failure, time-out or an error status.
    QCoro::Task<> httpDelete(QString path);

    // The answer must be a JSON object whatever the HTTP status; otherwise these throw.
    QCoro::Task<ApiJson> getProxies();
    QCoro::Task<ApiJson> delay(QString name, bool isGroup = false);
    QCoro::Task<> change(QString name);
    QCoro::Task<Result<bool>> changeMode(ClashModeType mode);
    // The core closes the connection (an id as it lists them) or every connection. Only
    // ids as the core makes them (UUIDs: hex digits and dashes) go into the path, where
    // anything else could name another endpoint; others throw.
    QCoro::Task<> closeConnection(QString id);
    QCoro::Task<> closeAllConnections();

    // The two polling reads.
    QCoro::Task<Result<QList<NodeItem>>> updateNode();
    QCoro::Task<Result<TrafficData>> updateTrafficData();

    // Told every traffic record that updateTrafficData reads.
    std::function<void(const TrafficData &)> onTrafficUpdated;
    // Set by the receiver of connectionsRead: which connections it lists already, asked
    // while an answer is read, so that their texts are not read again.
    FindConnectionRow findConnectionRow;

Q_SIGNALS:
    // Each /connections answer that updateTrafficData read, with its entries, for whoever
    // lists the connections. The entries are read only while this has a receiver, and
    // their texts are valid only during the call: a receiver copies what it keeps, and
    // must be connected directly.
    void connectionsRead(const ardo::ConnectionsAnswer &answer);

public:
    // Decoding rules shared with benchmarks and tests.
    static ApiJson decodeObject(const QByteArray &body);
    static bool isConnectionId(const QString &id);
    static QList<NodeItem> nodesFromProxies(const ApiJson &proxies);

private:
    // The path is taken as decoded text unless the mode says it is already encoded.
    QNetworkRequest request(const QString &path, const QUrlQuery &query = {},
                            QUrl::ParsingMode mode = QUrl::DecodedMode) const;
    QCoro::Task<QByteArray> send(QNetworkRequest req, QByteArray verb, QByteArray body);

    QString m_baseUrl;
    QString m_authorization;
    LoopbackClient m_client;
};

} // namespace ardo
