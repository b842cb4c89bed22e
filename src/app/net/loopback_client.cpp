#include "net/loopback_client.h"

#include "platform/listener_owner.h"

#include <QCoroNetworkReply>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSet>

#include <memory>

namespace ardo {

namespace {
// Ports whose listener was found to be ours and has answered since.
QSet<int> g_checkedPorts;
} // namespace

void LoopbackClient::forgetCheckedPorts() {
    g_checkedPorts.clear();
}

LoopbackClient::LoopbackClient() {
    m_network.setProxy(QNetworkProxy::NoProxy);
}

QCoro::Task<LoopbackReply> LoopbackClient::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                qint64 maxBody) {
    // Only our own listener hears what we send: a port of ours that is free while our
    // core is stopped may have been taken by another local user. Reading the socket
    // tables takes milliseconds, so a port is checked at its first use and again
    // after a request to it got no answer or the core's state changed.
    const QUrl url = request.url();
    const int port = url.port();
    if (port > 0 && port <= 65535 && !g_checkedPorts.contains(port)) {
        if (!listener::loopbackPortIsOurs(quint16(port))) {
            LoopbackReply refused;
            refused.error = QStringLiteral("nothing of ours listens on port %1").arg(port);
            co_return refused;
        }
        g_checkedPorts.insert(port);
    }
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(kDefaultTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_network.sendCustomRequest(request, verb, body), [](QNetworkReply *r) { r->deleteLater(); });
    // Whoever holds the port answers, so the answer is bounded like any other.
    auto overCap = std::make_shared<bool>(false);
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, overCap, maxBody](qint64 got, qint64 total) {
                         if (!*overCap && (got > maxBody || total > maxBody)) {
                             *overCap = true;
                             raw->abort();
                         }
                     });
    co_await raw;
    LoopbackReply out;
    if (*overCap) {
        out.tooLarge = true;
        out.error = QStringLiteral("answer too large");
        co_return out;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isNull()) {
        g_checkedPorts.remove(port); // whoever listens there now is checked again
        out.timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        out.error = out.timedOut ? QStringLiteral("timed out") : reply->errorString();
        co_return out;
    }
    out.status = status.toInt();
    out.body = reply->readAll();
    co_return out;
}

} // namespace ardo
