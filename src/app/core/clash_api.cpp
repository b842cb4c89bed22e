/*
 * Turns calls on the core's control API into loopback HTTP requests and its JSON answers into
 * nodes and traffic. Each call builds its request through request(), which adds the authorization
 * header and the time-out. send() reduces a reply to its body and throws when transport fails;
 * that body then goes through decodeObject or, for /connections, readConnectionsAnswer. The
 * polling reads, httpPatch and changeMode report failure in a Result, while the other calls throw.
 * Coroutine parameters are taken by value, since a suspended call may outlive its caller's
 * arguments.
 */
#include "core/clash_api.h"

#include "base/logger.h"
#include "settings/build_settings.h"

#include <QUuid>

#include <QMetaMethod>
#include <algorithm>

namespace ardo {

ClashApi::ClashApi(int port, const QString &secret, QObject *parent)
    : QObject(parent)
    , m_baseUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port))
    , m_authorization(secret.isEmpty() ? QString() : QStringLiteral("Bearer ") + secret) {}

// setPath replaces only the path, so scheme, host and port stay those of the base URL. In the
// default decoded mode a "%" in the path is itself encoded, so an already encoded path needs
// StrictMode.
QNetworkRequest ClashApi::request(const QString &path, const QUrlQuery &query, QUrl::ParsingMode mode) const {
    QUrl url(m_baseUrl);
    url.setPath(path, mode);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest req(url);
    // Sent even when empty (no secret): a null value would drop the header instead.
    QByteArray authorization = m_authorization.toUtf8();
    if (authorization.isNull())
        authorization = QByteArray("");
    req.setRawHeader("Authorization", authorization);
    req.setTransferTimeout(kTimeoutMs);
    return req;
}

// Hands back only the body, so its callers cannot see the HTTP status; httpDelete needs the status
// and therefore goes to the client directly.
QCoro::Task<QByteArray> ClashApi::send(QNetworkRequest req, QByteArray verb, QByteArray body) {
    const LoopbackReply reply = co_await m_client.send(req, std::move(verb), std::move(body), kMaxBody);
    if (reply.tooLarge)
        throw APPException(QStringLiteral("control API answer too large: ") + req.url().path());
    // Error statuses of the API still carry a JSON body; only transport failures throw.
    if (!reply.answered())
        throw APPException(reply.timedOut
                               ? QStringLiteral("control API request timed out: ") + req.url().path()
                               : QStringLiteral("control API request failed: ") + reply.error);
    co_return reply.body;
}

QCoro::Task<QByteArray> ClashApi::httpGet(QString path, QUrlQuery query) {
    co_return co_await send(request(path, query), "GET", {});
}

QCoro::Task<QByteArray> ClashApi::httpPut(QString path, ojson body) {
    QNetworkRequest req = request(path);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    co_return co_await send(req, "PUT", QByteArray::fromStdString(body.dump()));
}

// Unlike httpPut, turns a failure into a Result. The body is dumped inside the try, so text that
// is not valid UTF-8, on which dump throws, also ends as a failure.
QCoro::Task<Result<QByteArray>> ClashApi::httpPatch(QString path, ojson body) {
    QNetworkRequest req = request(path);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    try {
        co_return Result<QByteArray>::success(
            co_await send(req, "PATCH", QByteArray::fromStdString(body.dump())));
    } catch (const std::exception &e) {
        co_return Result<QByteArray>::failure(exceptionText(e), ErrorType::failedToDoHTTP);
    }
}

QCoro::Task<> ClashApi::httpDelete(QString path) {
    const LoopbackReply reply = co_await m_client.send(request(path), "DELETE", {}, kMaxBody);
    if (!reply.answered())
        throw APPException(reply.timedOut ? QStringLiteral("control API request timed out: ") + path
                                          : QStringLiteral("control API request failed: ") + reply.error);
    // An answered request can still have been refused: a 204 passes here and a 404 throws.
    if (reply.status >= 400)
        throw APPException(QStringLiteral("control API refused %1 (HTTP %2)").arg(path).arg(reply.status));
}

// Accepts 1 to 64 ASCII characters. "12ab-F0" passes, while "../x" fails at its first dot, so no
// slash, dot or percent sign reaches the path. Comparing code units keeps out the digits of other
// scripts, which QChar::isDigit would accept.
bool ClashApi::isConnectionId(const QString &id) {
    if (id.isEmpty() || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == '-';
    });
}

QCoro::Task<> ClashApi::closeConnection(QString id) {
    if (!isConnectionId(id))
        throw APPException(QStringLiteral("not a connection id"));
    const QString path = QStringLiteral("/connections/") + id;
    co_await httpDelete(path);
}

QCoro::Task<> ClashApi::closeAllConnections() {
    const QString path = QString::fromLatin1("/connections");
    co_await httpDelete(path);
}

ApiJson ClashApi::decodeObject(const QByteArray &body) {
    // Invalid UTF-8 is a decoding failure, as for any other malformed answer.
    ApiJson j = ApiJson::parse(body.constBegin(), body.constEnd(), nullptr, false);
    // Parsing with exceptions off gives a discarded value for bad text, so bad text and a valid
    // non-object such as [] end in the same APPException.
    if (j.is_discarded() || !j.is_object())
        throw APPException(QStringLiteral("control API answer is not a JSON object"));
    return j;
}

// GCC 12 miscompiles QStringLiteral inside a co_await expression: paths are built first.
QCoro::Task<ApiJson> ClashApi::getProxies() {
    const QString path = QString::fromLatin1("/proxies");
    co_return decodeObject(co_await httpGet(path));
}

QCoro::Task<ApiJson> ClashApi::delay(QString name, bool isGroup) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("timeout"), QStringLiteral("10000"));
    query.addQueryItem(QStringLiteral("url"), settings::value(QStringLiteral("URL_TEST_URL")));
    // A name is one path segment even when it holds "/", "?" or "#".
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(name));
    const QString path = (isGroup ? QStringLiteral("/group/") : QStringLiteral("/proxies/")) + segment +
                         QStringLiteral("/delay");
    // Sent directly because httpGet would take the path as decoded text: the name "a/b" is "a%2Fb"
    // here, and encoding it again would make "a%252Fb", another name.
    co_return decodeObject(co_await send(request(path, query, QUrl::StrictMode), "GET", {}));
}

// Selects a member in the selector named "proxy", the same group whose "now" nodesFromProxies
// reads back.
QCoro::Task<> ClashApi::change(QString name) {
    ojson body = ojson::object();
    body["name"] = name.toStdString();
    const QString path = QString::fromLatin1("/proxies/proxy");
    co_await httpPut(path, std::move(body));
}

QCoro::Task<Result<bool>> ClashApi::changeMode(ClashModeType mode) {
    ojson body = ojson::object();
    body["mode"] = valueName(mode).toStdString();
    const QString path = QString::fromLatin1("/configs");
    const auto r = co_await httpPatch(path, std::move(body));
    if (r.isFailure())
        co_return Result<bool>::failure(r.message.value_or(QString()), ErrorType::failedToDoHTTP,
                                        r.stackTrace);
    co_return Result<bool>::success(true);
}

// Walks the names in the selector's "all" and looks each up in "proxies". at() throws on a missing
// key, so one name without an entry fails the whole list. With "now" = "B" and "all" = ["A", "B",
// "C"], where C has type "Direct", the result is A and B, with B selected.
QList<NodeItem> ClashApi::nodesFromProxies(const ApiJson &body) {
    const ApiJson &proxies = body.at("proxies");
    if (!proxies.is_object())
        throw APPException(QStringLiteral("\"proxies\" is not an object"));
    const ApiJson &group = proxies.at("proxy");
    if (!group.is_object())
        throw APPException(QStringLiteral("the selector is not an object"));
    // contains() is asked first because operator[] on a const JSON object must not be given a
    // missing key.
    const std::string now = group.contains("now") ? group["now"].get<std::string>() : std::string();
    // Iterating a string or an object would not fail here but make up members.
    const ApiJson &all = group.at("all");
    if (!all.is_array())
        throw APPException(QStringLiteral("the selector's \"all\" is not a list"));
    QList<NodeItem> nodes;
    for (const ApiJson &nameValue : all) {
        const std::string name = nameValue.get<std::string>();
        const ApiJson &e = proxies.at(name);
        if (!e.is_object())
            throw APPException(QStringLiteral("a member is not an object"));
        // -1 stands for no measured delay and stays when "history" is missing or empty.
        int delay = -1;
        if (e.contains("history")) {
            const ApiJson &history = e["history"];
            if (!history.is_array())
                throw APPException(QStringLiteral("\"history\" is not a list"));
            if (!history.empty())
                delay = history[0].at("delay").get<int>();
        }
        const ApiJson &typeValue = e.at("type");
        if (typeValue.is_null())
            throw APPException(QStringLiteral("a member has no type"));
        const std::string type = typeValue.get<std::string>();
        if (type == "Direct" || type == "Reject")
            continue;
        NodeItem n;
        n.name = QString::fromStdString(name);
        n.type = QString::fromStdString(type);
        n.delay = delay;
        n.selected = name == now;
        // The id is new on every read, so the same node has another one after the next poll; only
        // its name can match it across polls.
        n.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (type == "URLTest" && e.contains("now"))
            n.now = QString::fromStdString(e["now"].get<std::string>());
        nodes.append(std::move(n));
    }
    return nodes;
}

QCoro::Task<Result<QList<NodeItem>>> ClashApi::updateNode() {
    try {
        co_return Result<QList<NodeItem>>::success(nodesFromProxies(co_await getProxies()));
    } catch (const std::exception &e) {
        co_return Result<QList<NodeItem>>::failure(exceptionText(e), ErrorType::unknow);
    }
}

// One request serves both the totals and the list, and its success is what CoreHandler takes as a
// sign that the core is running.
QCoro::Task<Result<TrafficData>> ClashApi::updateTrafficData() {
    try {
        const QString path = QString::fromLatin1("/connections");
        const QByteArray answer = co_await httpGet(path);
        // Each connection is read only while somebody lists them.
        const bool listed = isSignalConnected(QMetaMethod::fromSignal(&ClashApi::connectionsRead));
        const ConnectionsAnswer read =
            readConnectionsAnswer(answer, listed, listed ? findConnectionRow : FindConnectionRow());
        if (onTrafficUpdated)
            onTrafficUpdated(read.totals);
        if (listed)
            Q_EMIT connectionsRead(read);
        co_return Result<TrafficData>::success(read.totals);
    } catch (const std::exception &e) {
        co_return Result<TrafficData>::failure(exceptionText(e), ErrorType::unknow);
    }
}

} // namespace ardo
