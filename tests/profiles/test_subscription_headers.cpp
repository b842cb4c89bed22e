// The subscription response-header readers, as tables.
#include "profiles/subscription_headers.h"

#include <QtTest>

#include <limits>

using namespace ardo;

using OptInt = std::optional<qint64>;
using OptText = std::optional<QString>;
// QTest carries table cells by metatype, so the optional column types are declared here, at
// namespace scope and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptText)

class TestSubscriptionHeaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with integer() by name: the table is filled first, then integer() runs
    // once per row. OptInt() with no value means that the text must be refused.
    void integer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptInt>("expected");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("decimal") << "1700" << OptInt(1700);
        QTest::newRow("spaces") << "  42 \t" << OptInt(42);
        QTest::newRow("plus") << "+7" << OptInt(7);
        QTest::newRow("minus") << "-7" << OptInt(-7);
        QTest::newRow("leading zeros") << "007" << OptInt(7);
        QTest::newRow("hex") << "0x1F" << OptInt(31);
        QTest::newRow("hex upper X") << "0XfF" << OptInt(255);
        QTest::newRow("negative hex") << "-0x10" << OptInt(-16);
        QTest::newRow("max") << "9223372036854775807" << OptInt(max);
        // The magnitude of the minimum is one more than the maximum, so a reader that parses the
        // digits as a positive qint64 and negates afterwards would refuse or overflow this valid
        // value.
        QTest::newRow("min") << "-9223372036854775808" << OptInt(min);
        QTest::newRow("max hex") << "0x7fffffffffffffff" << OptInt(max);
        QTest::newRow("above max") << "9223372036854775808" << OptInt();
        QTest::newRow("below min") << "-9223372036854775809" << OptInt();
        // One above 0x7fffffffffffffff. The same bits read as a signed number would be the
        // minimum, so the row shows that hex is range-checked and not wrapped.
        QTest::newRow("hex above max") << "0x8000000000000000" << OptInt();
        // Too large even for an unsigned 64-bit number, which ends near 1.8e19, so a range check
        // made only after an unsigned parse has to notice that parse failing too.
        QTest::newRow("twenty digits") << "99999999999999999999" << OptInt();
        QTest::newRow("empty") << "" << OptInt();
        QTest::newRow("blank") << "   " << OptInt();
        QTest::newRow("sign only") << "-" << OptInt();
        QTest::newRow("0x only") << "0x" << OptInt();
        QTest::newRow("zero") << "0" << OptInt(0);
        QTest::newRow("words") << "abc" << OptInt();
        QTest::newRow("trailing text") << "12abc" << OptInt();
        QTest::newRow("inner space") << "1 2" << OptInt();
        QTest::newRow("decimal point") << "1.5" << OptInt();
        QTest::newRow("double sign") << "--1" << OptInt();
        // Base sixteen is chosen by the 0x prefix alone; letters without it make the text invalid.
        QTest::newRow("hex digits without prefix") << "ff" << OptInt();
        // Unicode classes these characters as digits, so a test such as QChar::isDigit would let
        // them through. Only ASCII digits count.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << OptInt();
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF11") << OptInt();
    }
    void integer() {
        QFETCH(QString, text);
        QFETCH(OptInt, expected);
        // An empty optional equals only another empty one, so "0" giving 0 and "abc" giving
        // nothing cannot be mistaken for each other.
        QCOMPARE(parseHeaderInteger(text), expected);
    }

    // The expected "used" is the last of upload and download in the header, not their sum:
    // "upload=1; download=2" gives 2, and with the two swapped it gives 1. Figures that the header
    // leaves out are zero.
    void userinfo_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("expire");
        QTest::addColumn<QString>("badKey"); // "" when every figure parsed
        QTest::newRow("usual") << "upload=1; download=2; total=10; expire=1700" << 10LL << 2LL << 1700LL
                               << "";
        QTest::newRow("download before upload")
            << "download=2; upload=1; total=10" << 10LL << 1LL << 0LL << "";
        // An empty figure is not an error: total stays 0, no bad key is reported, and expire after
        // it is still read.
        QTest::newRow("empty total") << "upload=1; total=; expire=5" << 0LL << 1LL << 5LL << "";
        QTest::newRow("part without =") << "junk; total=10" << 10LL << 0LL << 0LL << "";
        // A part with a second "=" is skipped whole, not read as total=1, and reading goes on with
        // the next part.
        QTest::newRow("part with two =") << "total=1=2; expire=3" << 0LL << 0LL << 3LL << "";
        QTest::newRow("no spaces") << "upload=5;download=6;total=7;expire=8" << 7LL << 6LL << 8LL << "";
        QTest::newRow("spaces around =") << " total = 10 ; expire = 9 " << 10LL << 0LL << 9LL << "";
        QTest::newRow("keys are case-sensitive") << "Total=10; EXPIRE=5" << 0LL << 0LL << 0LL << "";
        // The value of an unknown key is not parsed as a number, so "gold" does not end up as a
        // bad key.
        QTest::newRow("unknown key with text") << "plan=gold; total=3" << 3LL << 0LL << 0LL << "";
        QTest::newRow("hex") << "total=0x10" << 16LL << 0LL << 0LL << "";
        QTest::newRow("empty") << "" << 0LL << 0LL << 0LL << "";
        // Reading stops at the first bad figure and names its key. Upload and expire were already
        // stored and stay, while download=5 comes too late, so used is 4 and not 5.
        QTest::newRow("non-numeric total, earlier kept")
            << "upload=4; expire=9; total=lots; download=5" << 0LL << 4LL << 9LL << "total";
        // Decimal figures are truncated to whole bytes.
        QTest::newRow("decimal expire") << "total=10; expire=1.5e9" << 10LL << 0LL << 1500000000LL << "";
        QTest::newRow("decimal figures")
            << "upload=12.9; download=3.0; total=1073741824.75" << 1073741824LL << 3LL << 0LL << "";
        QTest::newRow("fraction only, exponent") << "total=.5; download=2.5E3" << 0LL << 2500LL << 0LL << "";
        // 9007199254740993 is 2^53 + 1, which a double cannot hold; converting through one would
        // give 9007199254740992. The whole part has to be read as an integer.
        QTest::newRow("large decimal keeps every digit")
            << "total=9007199254740993.0" << 9007199254740993LL << 0LL << 0LL << "";
        // An exponent that takes the figure past qint64 is reported like text that is no number;
        // total, read before it, is kept.
        QTest::newRow("decimal out of range") << "total=5; upload=1e30" << 5LL << 0LL << 0LL << "upload";
        QTest::newRow("two points") << "total=1.2.3" << 0LL << 0LL << 0LL << "total";
        QTest::newRow("point alone") << "total=." << 0LL << 0LL << 0LL << "total";
        QTest::newRow("overflowing used") << "upload=99999999999999999999" << 0LL << 0LL << 0LL << "upload";
    }
    void userinfo() {
        QFETCH(QString, value);
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(qint64, expire);
        QFETCH(QString, badKey);
        // No row expects 111, 222 or 333, so a figure that was left uncleared shows up as a
        // mismatch.
        SubscriptionFigures figures{111, 222, 333}; // reset to zero first
        const auto bad = readSubscriptionUserinfo(value, figures);
        // No bad key is folded into the "" that the table uses for success.
        QCOMPARE(bad.value_or(QString()), badKey);
        QCOMPARE(figures.total, total);
        QCOMPARE(figures.used, used);
        QCOMPARE(figures.expiredDate, expire);
    }

    // An empty expected name means that the header gives no usable file name.
    void contentDisposition_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        // The escapes are bytes, not characters: the three bytes %E8%AE%A2 decode together as the
        // one character 订, and %20 becomes a space.
        QTest::newRow("extended UTF-8")
            << "attachment; filename*=UTF-8''%E8%AE%A2%E9%98%85%20%E8%8A%82%E7%82%B9.yaml"
            << QStringLiteral("订阅 节点.yaml");
        // The charset is matched in either case. An escaped slash is decoded and returned, so the
        // result is not limited to a single path component.
        QTest::newRow("extended lower-case charset") << "attachment; filename*=utf-8''a%2Fb.yaml"
                                                     << "a/b.yaml";
        QTest::newRow("extended with more parameters") << "attachment; filename*=UTF-8''x.yaml; size=3"
                                                       << "x.yaml";
        // The extended form wins by kind, not by position: the plain name comes first here and
        // still loses.
        QTest::newRow("extended beats plain")
            << "attachment; filename=\"plain.yaml\"; filename*=UTF-8''ext.yaml"
            << "ext.yaml";
        // Only UTF-8 is decoded in the extended form. With another charset that parameter is
        // passed over and the plain name is used, wherever it stands.
        QTest::newRow("other charset falls back to plain")
            << "attachment; filename*=iso-8859-1'en'x%E9.yaml; filename=\"fallback.yaml\""
            << "fallback.yaml";
        QTest::newRow("other charset without plain") << "attachment; filename*=iso-8859-1''x.yaml"
                                                     << "";
        // One bad escape drops the whole name; it is neither kept raw nor cut off before the
        // escape.
        QTest::newRow("extended bad escape") << "attachment; filename*=UTF-8''100%zz.yaml"
                                             << "";
        QTest::newRow("extended truncated escape") << "attachment; filename*=UTF-8''abc%E"
                                                   << "";
        // The bytes FF and FE cannot occur in UTF-8, so the escapes are well formed but the
        // decoded result is refused.
        QTest::newRow("extended not UTF-8") << "attachment; filename*=UTF-8''%FF%FE.yaml"
                                            << "";
        // This is percent-encoding and not form encoding, where a plus would mean a space.
        QTest::newRow("extended plus stays plus") << "attachment; filename*=UTF-8''a+b.yaml"
                                                  << "a+b.yaml";
        QTest::newRow("quoted with space") << "attachment; filename=\"my sub.yaml\""
                                           << "my sub.yaml";
        // A semicolon inside quotes belongs to the name, so the header cannot simply be split at
        // each semicolon.
        QTest::newRow("quoted keeps semicolon") << "attachment; filename=\"a;b.yaml\"; size=2"
                                                << "a;b.yaml";
        QTest::newRow("quote not closed") << "attachment; filename=\"open.yaml"
                                          << "";
        QTest::newRow("plain with parameter") << "attachment; filename=x.yaml; size=1"
                                              << "x.yaml";
        QTest::newRow("plain trimmed") << "attachment; filename=   x.yaml   "
                                       << "x.yaml";
        QTest::newRow("raw UTF-8 quoted")
            << QStringLiteral("attachment; filename=\"节点.yaml\"") << QStringLiteral("节点.yaml");
        QTest::newRow("empty quoted") << "attachment; filename=\"\""
                                      << "";
        QTest::newRow("no file name") << "attachment"
                                      << "";
        QTest::newRow("inline") << "inline"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        // The parameter name is matched by exact case, unlike the charset of the extended form.
        QTest::newRow("upper-case parameter name") << "attachment; FILENAME=x.yaml"
                                                   << "";
    }
    void contentDisposition() {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QCOMPARE(fileNameFromContentDisposition(value), name);
    }

    void updateInterval_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<OptInt>("hours");
        QTest::newRow("24") << "24" << OptInt(24);
        // Zero is a value in its own right and must stay distinct from no interval at all.
        QTest::newRow("zero") << "0" << OptInt(0);
        QTest::newRow("spaces") << " 12 " << OptInt(12);
        QTest::newRow("words") << "daily" << OptInt();
        QTest::newRow("fraction") << "1.5" << OptInt();
        QTest::newRow("negative") << "-1" << OptInt();
        // The number fits a qint64, but 60 times it does not, so hours are bounded by what can
        // still be counted in minutes.
        QTest::newRow("too large to count minutes") << "9223372036854775807" << OptInt();
    }
    void updateInterval() {
        QFETCH(QString, value);
        QFETCH(OptInt, hours);
        QCOMPARE(parseUpdateInterval(value), hours);
    }

    void webPage_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<OptText>("url");
        QTest::newRow("https") << "https://example.test/account?id=1"
                               << OptText("https://example.test/account?id=1");
        QTest::newRow("http") << "http://example.test" << OptText("http://example.test");
        // Characters outside ASCII come back percent-encoded as UTF-8, so the result is plain
        // ASCII: 账 becomes %E8%B4%A6.
        QTest::newRow("non-ASCII path encoded") << QStringLiteral("https://example.test/账户")
                                                << OptText("https://example.test/%E8%B4%A6%E6%88%B7");
        // Unlike characters outside ASCII, a space is refused and not encoded.
        QTest::newRow("space") << "https://example.test/a b" << OptText();
        QTest::newRow("javascript") << "javascript:alert(1)" << OptText();
        QTest::newRow("file") << "file:///etc/passwd" << OptText();
        QTest::newRow("no scheme") << "example.test/page" << OptText();
        QTest::newRow("empty") << "" << OptText();
        // An accepted scheme is not enough; the address needs a host as well.
        QTest::newRow("scheme only") << "https://" << OptText();
    }
    void webPage() {
        QFETCH(QString, value);
        QFETCH(OptText, url);
        QCOMPARE(parseWebPageUrl(value), url);
    }

    void headerText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("x.yaml") << "x.yaml";
        QTest::newRow("UTF-8") << QByteArray("\xe8\x8a\x82.yaml") << QStringLiteral("节.yaml");
        // A lone E9 opens a three-byte UTF-8 sequence that never comes, so the text is not UTF-8
        // and is read as Latin-1, where E9 is é.
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QStringLiteral("café");
        // The first two of three bytes. The fallback covers the whole value and turns each byte
        // into one character, U+00E8 and U+008A, with no replacement characters.
        QTest::newRow("broken UTF-8") << QByteArray("\xe8\x8a") << QStringLiteral("\u00e8\u008a");
    }
    void headerText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The slot has the same name as the function under test and hides it inside the class, so
        // the call must be qualified.
        QCOMPARE(ardo::headerText(bytes), text);
    }

    void requestHeaders() {
        const auto headers = subscriptionRequestHeaders(QStringLiteral("zh_CN"));
        // The exact count makes an extra request header fail here, even when both expected ones
        // are right.
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers.value(QStringLiteral("User-Agent")),
                 QStringLiteral("sing-box/clash/clash-meta/mihomo/nimbrel"));
        QCOMPARE(headers.value(QStringLiteral("VPN-Language")), QStringLiteral("zh_CN"));
    }
};

// The test needs no display, so it runs on a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSubscriptionHeaders)
#include "test_subscription_headers.moc"
