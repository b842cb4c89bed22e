/*
 * Turns the headers of a subscription reply into typed values, and supplies the request headers
 * that go with the download. The readers keep no state between calls, and they report bad input
 * through an empty optional, an empty string or the offending key instead of throwing. Number
 * parsing is layered: quota figures go through parseHeaderFigure, which tries parseHeaderInteger
 * first and falls back to decimal notation only when that fails. File names have their own strict
 * percent-decoder, which shares the hexadecimal digit lookup with the integer parser.
 */
#include "profiles/subscription_headers.h"

#include "base/logger.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>
#include <limits>

namespace ardo {

namespace {

// Gives 0 to 15, or -1 for any other character. parseHeaderInteger also uses it for decimal text,
// so it must compare the result with its base: "a" yields 10, which base 10 rejects.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Strict percent-decoding into UTF-8: a "%" without two hexadecimal digits, or bytes
// that are not UTF-8, are errors rather than text passed through.
std::optional<QString> percentDecodeUtf8(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('%')) {
            // Whole runs, so that surrogate pairs stay together.
            qsizetype end = text.indexOf(QLatin1Char('%'), i);
            if (end < 0)
                end = text.size();
            bytes.append(text.mid(i, end - i).toUtf8());
            i = end;
            continue;
        }
        // Both digits must lie inside the text. For "%4" at i = 0, i + 2 equals the size and
        // decoding fails; "%41" passes and becomes the byte 0x41.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 3;
    }
    // Bytes are decoded together at the end because one character may span several escapes, such
    // as "%C3%A9". Stateless makes a sequence cut off at the end count as an error. The conversion
    // to QString performs the decoding, so hasError() means something only after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace

QMap<QString, QString> subscriptionRequestHeaders(const QString &language) {
    return {{QStringLiteral("User-Agent"), QString::fromLatin1(kSubscriptionUserAgent)},
            {QStringLiteral("VPN-Language"), language}};
}

std::optional<qint64> parseHeaderInteger(QStringView text) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        text = text.mid(1);
    }
    int base = 10;
    // A bare "0x" is too short to count as a prefix; it stays in base 10 and fails on the "x". The
    // sign is already gone, so "-0x10" gives -16.
    if (text.size() > 2 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // The magnitude may reach 2^63 for the most negative value.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const int digit = hexValue(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Tests before multiplying, so the arithmetic cannot wrap. With the positive limit
        // 9223372036854775807, a magnitude of 922337203685477580 followed by the digit 8 is
        // refused, since (limit - 8) / 10 is one smaller; after a minus sign the limit is one
        // higher and the same digits pass.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // A magnitude of 2^63 has no positive qint64 counterpart to negate, so the minimum is returned
    // directly.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

std::optional<qint64> parseHeaderFigure(QStringView text) {
    if (const auto whole = parseHeaderInteger(text))
        return whole;
    // Some servers write byte counts as decimals ("1073741824.0", "1.5e9").
    static const QRegularExpression decimal(QStringLiteral(R"(^\s*([+-]?\d*)(\.\d*)?([eE][+-]?\d+)?\s*$)"));
    const QRegularExpressionMatch m = decimal.match(text.toString());
    // Text without a fraction or exponent has already failed as an integer, for example by
    // overflowing, and must not get a second chance as a rounded double.
    if (!m.hasMatch() || m.capturedView(2).size() + m.capturedView(3).size() == 0)
        return std::nullopt;
    const QStringView integral = m.capturedView(1);
    // Digits may be missing before the point but not on both sides: ".5" goes on and becomes 0,
    // while "." and "e5" are rejected.
    if (integral.isEmpty() || integral == u"+" || integral == u"-") {
        if (m.capturedView(2).size() <= 1)
            return std::nullopt; // no digits at all
    }
    if (m.capturedView(3).isEmpty()) {
        // Without an exponent the whole part is exact; the fraction is cut off.
        if (integral.isEmpty() || integral == u"+" || integral == u"-")
            return 0;
        return parseHeaderInteger(integral);
    }
    bool ok = false;
    // Only exponent forms reach the double, so "1.5e9" becomes 1500000000. The bound of 9.2e18
    // lies just below 2^63, which keeps the cast to qint64 defined.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
        return std::nullopt;
    return qint64(std::trunc(value));
}

QString headerText(const QByteArray &value) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(value);
    // Latin-1 assigns a character to every byte, so the fallback cannot fail.
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(value);
}

std::optional<QString> readSubscriptionUserinfo(const QString &value, SubscriptionFigures &figures) {
    figures = {};
    for (const QString &part : value.split(QLatin1Char(';'))) {
        const QStringList pieces = part.trimmed().split(QLatin1Char('='));
        if (pieces.size() != 2)
            continue;
        const QString key = pieces[0].trimmed();
        QString text = pieces[1].trimmed();
        if (text.isEmpty())
            text = QStringLiteral("0");
        qint64 *target = nullptr;
        if (key == QLatin1String("total"))
            target = &figures.total;
        else if (key == QLatin1String("expire"))
            target = &figures.expiredDate;
        else if (key == QLatin1String("upload") || key == QLatin1String("download"))
            target = &figures.used;
        else
            continue;
        // Stops at the first bad figure. In "total=10; expire=x" the result is "expire", with
        // total left at 10 and expiredDate at 0.
        const auto number = parseHeaderFigure(text);
        if (!number)
            return key;
        *target = *number;
    }
    return std::nullopt;
}

QString fileNameFromContentDisposition(const QString &value) {
    static const QString extended = QStringLiteral("filename*=");
    static const QString plain = QStringLiteral("filename=");

    // The extended form wins wherever it stands in the value. Another charset prefix falls through
    // to the plain form, but broken UTF-8 escapes end the search with an empty name.
    if (const qsizetype at = value.indexOf(extended); at >= 0) {
        QString rest = value.mid(at + extended.size()).trimmed();
        if (rest.startsWith(QLatin1String("UTF-8''")) || rest.startsWith(QLatin1String("utf-8''"))) {
            rest = rest.mid(7);
            const QString encoded = rest.section(QLatin1Char(';'), 0, 0).trimmed();
            if (const auto decoded = percentDecodeUtf8(encoded))
                return *decoded;
            logError() << "content-disposition: file name is not percent-encoded UTF-8";
            return {};
        }
    }
    if (const qsizetype at = value.indexOf(plain); at >= 0) {
        const QString rest = value.mid(at + plain.size()).trimmed();
        if (rest.startsWith(QLatin1Char('"'))) {
            // The quoted form is cut at the closing quote, not at a semicolon, so "a;b" in quotes
            // keeps its semicolon.
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            if (close < 0) {
                logError() << "content-disposition: quoted file name without closing quote";
                return {};
            }
            return rest.mid(1, close - 1);
        }
        return rest.section(QLatin1Char(';'), 0, 0).trimmed();
    }
    logError() << "content-disposition: no file name";
    return {};
}

std::optional<qint64> parseUpdateInterval(const QString &value) {
    // The upper bound keeps the hours multiplied by 3600 within qint64.
    const auto hours = parseHeaderInteger(value);
    // A negative period would make the profile due on every background pass.
    if (!hours || *hours < 0 || *hours > std::numeric_limits<qint64>::max() / 3600)
        return std::nullopt;
    return hours;
}

std::optional<QString> parseWebPageUrl(const QString &value) {
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Requiring a host as well as the scheme turns away addresses such as "http:" that name no
    // server.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace ardo
