/*
 * Asks two HTTP services in turn and turns the JSON answer into an IPInfo. Both lookups share one
 * request path and one parser, and an exception from either step moves getIP on to the fallback
 * or, after that, to a failed Result. getLocalIP keeps a success in one process-wide slot that
 * currentIPInfo copies out; a failed lookup leaves the earlier value there.
 */
#include "service/ip_location.h"

#include "base/logger.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "settings/build_settings.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace ardo {

namespace {

// Returned by reference so that getLocalIP and resetCurrentIPInfo change the same object; it is
// empty until a lookup succeeds.
std::optional<IPInfo> &current() {
    static std::optional<IPInfo> info;
    return info;
}

QCoro::Task<IPInfo> lookup(QString base, QString path) {
    // The path brings its own slash: a base ending in "//" plus "/json" would otherwise hold three
    // in a row.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // An error status whose body still holds "ip" is accepted.
    const HttpResponse response = co_await httpGet(QUrl(base + path));
    co_return parseIPAnswer(response.body);
}

} // namespace

// The flag is worked out from the member locale, not from loc, which has been moved from by then;
// this needs locale to be declared before flag.
IPInfo::IPInfo(QString ipText, Locale loc)
    : ip(std::move(ipText))
    , locale(std::move(loc))
    , flag(locale.countryCode == QLatin1String("CN") ? QStringLiteral("\U0001F1E8\U0001F1F3") : QString()) {}

QString IPInfo::toString() const {
    return flag + QLatin1Char(' ') + locale.toString() + QLatin1Char('(') + ip + QLatin1Char(')');
}

IPInfo parseIPAnswer(const QByteArray &body) {
    const auto doc = nlohmann::json::parse(body.toStdString());
    if (!doc.is_object() || !doc.contains("ip") || !doc["ip"].is_string())
        throw APPException(QStringLiteral("no ip in the answer"));
    QString country;
    // A code that is neither text nor null throws in get, which fails the whole answer instead of
    // leaving the country empty.
    if (doc.contains("country_code") && !doc["country_code"].is_null())
        country = replaceWithdrawnRegion(QString::fromStdString(doc["country_code"].get<std::string>()));
    return IPInfo(QString::fromStdString(doc["ip"].get<std::string>()),
                  Locale{QStringLiteral("zh"), country});
}

QCoro::Task<IPInfo> _lookupPrimary() {
    return lookup(settings::value(QStringLiteral("IP_LOOKUP_PRIMARY")), QStringLiteral("/"));
}

QCoro::Task<IPInfo> _lookupFallback() {
    return lookup(settings::value(QStringLiteral("IP_LOOKUP_FALLBACK")), QStringLiteral("/json"));
}

QCoro::Task<Result<IPInfo>> getIP() {
    try {
        co_return Result<IPInfo>::success(co_await _lookupPrimary());
    } catch (const std::exception &e) {
        // A handler cannot co_await, so the fallback is asked after it, not inside it.
        logInfo() << "primary IP lookup failed:" << exceptionText(e);
    }
    try {
        co_return Result<IPInfo>::success(co_await _lookupFallback());
    } catch (const std::exception &e) {
        logInfo() << "fallback IP lookup failed:" << exceptionText(e);
    }
    co_return Result<IPInfo>::failure(QString());
}

QCoro::Task<Result<IPInfo>> getLocalIP() {
    auto result = co_await getIP();
    if (!result.isFailure() && result.value)
        current() = *result.value;
    co_return result;
}

QCoro::Task<> initIPinfo() {
    const auto r = co_await getLocalIP();
    Q_UNUSED(r);
}

std::optional<IPInfo> currentIPInfo() {
    return current();
}
void resetCurrentIPInfo() {
    current().reset();
}

} // namespace ardo
