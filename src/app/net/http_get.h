// The one HTTP GET of the service client, the IP lookup and the subscription
// download: first through the core's always-direct HTTP inbound, then directly.
//
// Every request names its proxy explicitly (an HTTP proxy, or none), so neither an
// http_proxy environment variable nor a system or application-wide proxy is ever
// followed. Only http and https addresses are fetched.
#pragma once

#include "base/types.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace ardo {

// Request headers, name to value. No request sets headers of its own beyond what
// the caller passes (the HTTP stack adds Host, Connection, Accept-Encoding and
// Accept-Language).
using HttpHeaders = QMap<QString, QString>;

// A completed HTTP exchange, whatever its status code.
struct HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header with this name (compared case-insensitively).
    std::optional<QByteArray> header(const QByteArray &name) const;
};

// A request that ended without a response: refused, unreachable, broken, timed out
// or an address that is not http(s). The message never contains the address.
class HttpError : public APPException {
public:
    HttpError(QNetworkReply::NetworkError code, bool timedOut);
    QNetworkReply::NetworkError code() const { return m_code; }
    bool timedOut() const { return m_timedOut; }

protected:
    HttpError(QString message, QNetworkReply::NetworkError code)
        : APPException(std::move(message))
        , m_code(code)
        , m_timedOut(false) {}

private:
    QNetworkReply::NetworkError m_code;
    bool m_timedOut;
};

// A response whose body passed the cap of its kind. Raised while reading, as soon as
// the announced length or the bytes received pass it, so memory stays bounded.
class HttpBodyTooLarge : public HttpError {
public:
    explicit HttpBodyTooLarge(qint64 limit);
    qint64 limit() const { return m_limit; }

private:
    qint64 m_limit;
};

// What a response body is for; each kind has its own cap, a build setting that the
// environment can override (ARDO_HTTP_MAX_BODY, ARDO_SUBSCRIPTION_MAX_BODY,
// ARDO_BOOTSTRAP_MAX_PAGE, ARDO_BOOTSTRAP_MAX_ARCHIVE).
enum class BodyKind {
    general,          // backend answers, IP lookup: 2 MiB
    subscription,     // 32 MiB
    bootstrapPage,    // a package index page: 2 MiB
    bootstrapArchive, // the source archive: 16 MiB
};
qint64 bodyLimit(BodyKind kind);

// The limit of each attempt (5 s). Tests shorten it instead of waiting.
std::chrono::milliseconds httpAttemptTimeout();
void setHttpAttemptTimeout(std::chrono::milliseconds limit);

// GET through the HTTP proxy "host:port" (https is tunnelled with CONNECT), server
// certificates validated as usual. Throws HttpError on failure or after the limit.
QCoro::Task<HttpResponse> fetchWithProxy(QUrl address, HttpHeaders headers, QString proxy,
                                         BodyKind kind = BodyKind::general);

// GET with no proxy at all. Throws HttpError on failure or after the limit.
QCoro::Task<HttpResponse> fetchDirect(QUrl address, HttpHeaders headers, BodyKind kind = BodyKind::general);

// First through 127.0.0.1:directPort() (skipped while the port is unset), whose
// completed response is returned at once; on its failure, logged, directly. Throws
// the direct attempt's HttpError when both fail. A body over its cap is an answer,
// not a transport failure: it throws HttpBodyTooLarge at once, without a second try.
QCoro::Task<HttpResponse> httpGet(QUrl address, HttpHeaders headers = {}, BodyKind kind = BodyKind::general);

} // namespace ardo
