// Readers for the response headers of a subscription download. Free functions of
// plain text, so that they can be tested as tables and fuzzed.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>

namespace ardo {

// The request headers of a subscription download: the user agent that makes servers
// answer with a configuration, and the user's language.
inline constexpr char kSubscriptionUserAgent[] = "sing-box/clash/clash-meta/mihomo/nimbrel";
QMap<QString, QString> subscriptionRequestHeaders(const QString &language);

// An integer as servers write them: optional sign, then decimal digits or a
// 0x-prefixed hexadecimal number, surrounding white space allowed. nullopt for
// anything else, including values outside 64 bits.
std::optional<qint64> parseHeaderInteger(QStringView text);

// A byte figure of "subscription-userinfo": an integer as above, or a decimal
// number (with or without an exponent) truncated to whole bytes.
std::optional<qint64> parseHeaderFigure(QStringView text);

// A header value as text: UTF-8 when it is valid UTF-8 (servers send raw UTF-8 file
// names), otherwise ISO 8859-1 as HTTP defines it.
QString headerText(const QByteArray &value);

// Quota figures of "subscription-userinfo".
struct SubscriptionFigures {
    qint64 total = 0;
    qint64 used = 0;
    qint64 expiredDate = 0;
};

// Applies "upload=1; download=2; total=10; expire=1700" part by part to figures
// reset to zero: "total" sets total, "expire" expiredDate, "upload" and "download"
// both set used (the later wins); other keys and parts that are not key=value are
// skipped; an empty value counts as 0; decimals are truncated. Returns the key of
// the first value that is not a number (figures read before it keep their values), or nullopt.
std::optional<QString> readSubscriptionUserinfo(const QString &value, SubscriptionFigures &figures);

// The file name in a "content-disposition" value: filename*=UTF-8''percent-encoded
// first, then filename= (quoted or plain). "" when there is none or it is malformed.
QString fileNameFromContentDisposition(const QString &value);

// "profile-update-interval" in hours; nullopt when it is not an integer or is
// negative or too large to count minutes with.
std::optional<qint64> parseUpdateInterval(const QString &value);

// "profile-web-page-url" written back as a fully encoded http(s) address; nullopt
// when it does not parse or names another scheme (the page is opened in a browser).
std::optional<QString> parseWebPageUrl(const QString &value);

} // namespace ardo
