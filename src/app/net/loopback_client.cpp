#include "net/loopback_client.h"

#include "platform/listener_owner.h"

#include <QCoroNetworkReply>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <memory>

namespace ardo {

LoopbackClient::LoopbackClient() {
    m_network.setProxy(QNetworkProxy::NoProxy);
}

QCoro::Task<LoopbackReply> LoopbackClient::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                qint64 maxBody) {
    // Only our own listener hears what we send: a port of ours that is free while our
    // core is stopped may have been taken by another local user.
    const QUrl url = request.url();
    if (url.port() > 0 && url.port() <= 65535 && !listener::loopbackPortIsOurs(quint16(url.port()))) {
        LoopbackReply refused;
        refused.error = QStringLiteral("nothing of ours listens on port %1").arg(url.port());
        co_return refused;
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
        out.timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        out.error = out.timedOut ? QStringLiteral("timed out") : reply->errorString();
        co_return out;
    }
    out.status = status.toInt();
    out.body = reply->readAll();
    co_return out;
}

} // namespace ardo
