#include "net/http_get.h"

#include "base/constants.h"
#include "base/logger.h"
#include "platform/listener_owner.h"
#include "settings/build_settings.h"

#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace ardo {

namespace {

std::chrono::milliseconds g_attemptTimeout{5000};

QString errorName(QNetworkReply::NetworkError code) {
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return name ? QString::fromLatin1(name) : QString::number(int(code));
}

// With a status line received, Qt still reports 4xx/5xx statuses and unusable
// redirects as errors; only transport and proxy failures (or a cut transfer) mean
// that no complete answer arrived.
bool isAnswered(QNetworkReply::NetworkError code) {
    return code > QNetworkReply::UnknownProxyError && code != QNetworkReply::ContentReSendError;
}

struct DeleteLater {
    // The coroutine resumes inside the reply's finished signal: deleting it there
    // would pull the object out from under its own emission.
    void operator()(QObject *object) const { object->deleteLater(); }
};

struct BodyCap {
    const char *setting;
    qint64 fallback;
};

BodyCap bodyCap(BodyKind kind) {
    constexpr qint64 MiB = qint64(1024) * 1024;
    switch (kind) {
    case BodyKind::subscription:
        return {"SUBSCRIPTION_MAX_BODY", 32 * MiB};
    case BodyKind::bootstrapPage:
        return {"BOOTSTRAP_MAX_PAGE", 2 * MiB};
    case BodyKind::bootstrapArchive:
        return {"BOOTSTRAP_MAX_ARCHIVE", 16 * MiB};
    case BodyKind::general:
        break;
    }
    return {"HTTP_MAX_BODY", 2 * MiB};
}

QCoro::Task<HttpResponse> fetch(QUrl address, HttpHeaders headers, QNetworkProxy proxy, BodyKind kind) {
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpError(QNetworkReply::ProtocolUnknownError, false);

    // A fresh client per attempt: its proxy is exactly the one given, and nothing
    // (cookies, connections) carries over between attempts.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    manager->setProxy(proxy);

    QNetworkRequest request(address);
    const auto limit = g_attemptTimeout;
    request.setTransferTimeout(int(limit.count()));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager->get(request));
    // The transfer timeout only measures silence; this bounds the whole exchange. A
    // precise timer, as a coarse one may fire up to 5 % early. Both end the reply with
    // OperationCanceledError, which otherwise only the body cap below causes.
    auto *deadline = new QTimer(reply.get());
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline->start(limit);

    // The body is taken as it arrives, so that an endless or oversized answer is cut
    // at the cap instead of piling up in memory. The announced length is checked
    // first; the bytes received are what counts (after any decompression). The state
    // is shared with the handlers, which may outlive this frame until the reply is gone.
    struct Received {
        QByteArray body;
        bool overCap = false;
    };
    const auto received = std::make_shared<Received>();
    const qint64 cap = bodyLimit(kind);
    QNetworkReply *raw = reply.get();
    const auto take = [raw, cap, received] {
        if (received->overCap)
            return;
        received->body += raw->read(cap + 1 - received->body.size());
        if (received->body.size() > cap) {
            received->overCap = true;
            received->body.clear();
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, cap, received] {
        bool known = false;
        const qint64 announced = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > cap && !received->overCap) {
            received->overCap = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    co_await reply.get();
    deadline->stop();
    take();
    if (received->overCap)
        throw HttpBodyTooLarge(cap);

    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::OperationCanceledError)
        throw HttpError(error, true);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error != QNetworkReply::NoError && !(status.isValid() && isAnswered(error)))
        throw HttpError(error, false);

    HttpResponse response;
    response.statusCode = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    response.body = std::move(received->body);
    co_return response;
}

} // namespace

std::optional<QByteArray> HttpResponse::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

HttpError::HttpError(QNetworkReply::NetworkError code, bool timedOut)
    : APPException(timedOut ? QStringLiteral("HTTP request timed out")
                            : QStringLiteral("HTTP request failed: %1").arg(errorName(code)))
    , m_code(code)
    , m_timedOut(timedOut) {}

HttpBodyTooLarge::HttpBodyTooLarge(qint64 limit)
    : HttpError(QStringLiteral("response body larger than %1 bytes").arg(limit),
                QNetworkReply::OperationCanceledError)
    , m_limit(limit) {}

qint64 bodyLimit(BodyKind kind) {
    const BodyCap cap = bodyCap(kind);
    bool ok = false;
    const qint64 value = settings::value(QString::fromLatin1(cap.setting)).toLongLong(&ok);
    return ok && value > 0 ? value : cap.fallback;
}

std::chrono::milliseconds httpAttemptTimeout() {
    return g_attemptTimeout;
}
void setHttpAttemptTimeout(std::chrono::milliseconds limit) {
    g_attemptTimeout = limit;
}

QCoro::Task<HttpResponse> fetchWithProxy(QUrl address, HttpHeaders headers, QString proxy, BodyKind kind) {
    const int colon = proxy.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon > 0 ? proxy.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || port <= 0 || port > 65535)
        throw HttpError(QNetworkReply::ProxyNotFoundError, false);
    co_return co_await fetch(std::move(address), std::move(headers),
                             QNetworkProxy(QNetworkProxy::HttpProxy, proxy.left(colon), quint16(port)), kind);
}

QCoro::Task<HttpResponse> fetchDirect(QUrl address, HttpHeaders headers, BodyKind kind) {
    co_return co_await fetch(std::move(address), std::move(headers), QNetworkProxy(QNetworkProxy::NoProxy),
                             kind);
}

QCoro::Task<HttpResponse> httpGet(QUrl address, HttpHeaders headers, BodyKind kind) {
    const std::optional<int> port = directPort();
    // The direct inbound is used only while our core runs and holds its port: a
    // request through a listener of another user would hand over its address.
    if (port && *port > 0 && *port <= 65535 && directInboundInUse() &&
        listener::loopbackPortIsOurs(quint16(*port))) {
        try {
            co_return co_await fetchWithProxy(address, headers, QStringLiteral("127.0.0.1:%1").arg(*port),
                                              kind);
        } catch (const HttpBodyTooLarge &) {
            throw;
        } catch (const HttpError &e) {
            logError() << "request through the core's direct inbound failed, sending it directly:"
                       << e.message();
        }
    } else {
        logInfo() << "the core's direct inbound is not in use, sending the request directly";
    }
    co_return co_await fetchDirect(std::move(address), std::move(headers), kind);
}

} // namespace ardo
