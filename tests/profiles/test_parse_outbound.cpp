// Subscription bodies to outbounds: core documents, Clash documents, and what
// strangers may send instead.
#include "base/types.h"
#include "l10n/app_localizations.h"
#include "profiles/parser/profile_parser.h"
#include "profiles/parser/tree_reader.h"

#include <QTest>

using namespace ardo;

namespace {

// The English wording only badInput compares against; init() puts the language back to en_US, so
// the prefix holds for its rows.
const char *kFailure = "Failed to parse subscription.";

// Gives the message of the refusal, or an empty string when the text parsed. An unexpected success
// therefore fails the callers' comparisons instead of passing unnoticed. An exception of another
// type is not caught and fails the test.
QString failureOf(const QByteArray &text) {
    try {
        tryParseOutbound(text);
    } catch (const APPException &e) {
        return e.message();
    }
    return {};
}

// The reserve keeps the big inputs, such as 200000 brackets or a megabyte of text, from
// reallocating as they grow. With times at 0 the result is empty.
QByteArray repeat(const QByteArray &unit, int times) {
    QByteArray out;
    out.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// One complete list item, indented by two spaces and ended by a newline, so rows can put it
// straight after "proxies:\n" and append further items. It is valid by itself: a row that contains
// it and still expects 0 shows that the whole document is refused.
const QByteArray kGoodProxy = "  - {name: good, type: ss, server: h, port: 1, cipher: none, password: pw}\n";
const QByteArray kTrojan = R"({"type":"trojan","tag":"t","server":"h","server_port":1,"password":"p"})";

} // namespace

// moc misreads raw strings with unbalanced braces inside a class body, so the
// slots are defined after it.
class ParseOutboundTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every data row as well as every plain test, so a language chosen
    // by a refusalSaysWhy row does not leak into the next one.
    void init();
    void coreDocumentKeepsProxyOutbounds();
    void coreDocumentWithCommentsAndTrailingCommas_data();
    void coreDocumentWithCommentsAndTrailingCommas();
    void localNodeDocument();
    void everyKeptCoreType();
    void clashDocument();
    void clashResultReplacesCoreResult();
    void refusalSaysWhy_data();
    void refusalSaysWhy();
    void badInput_data();
    void badInput();
    void readerLimits();
    void plainScalars_data();
    void plainScalars();
};

void ParseOutboundTest::init() {
    setCurrentLanguage(QStringLiteral("en_US"));
}

// Fields the core does not know are dropped; everything else stays as written.
void ParseOutboundTest::coreDocumentKeepsProxyOutbounds() {
    const QByteArray doc = R"({"log":{},"outbounds":[
        {"type":"selector","tag":"proxy","outbounds":["a","b"]},
        {"type":"direct","tag":"direct"},
        {"type":"vless","tag":"a","server":"h","server_port":443,"uuid":"u","zeta":1,"alpha":2},
        {"type":"vless","tag":"b","server":"h","server_port":443,"uuid":"u","tls":{"enabled":true}}]})";
    const ProfileRes res = tryParseOutbound(doc);
    QCOMPARE(res.profileType, ProfileType::singBox);
    // Comparing the printed text checks the key order and the order of the outbounds along with
    // the values. The selector and direct entries are gone, and "a" has lost zeta and alpha but
    // kept the order of its other keys.
    QCOMPARE(
        QString::fromStdString(res.outbounds.dump()),
        QStringLiteral(
            R"([{"type":"vless","tag":"a","server":"h","server_port":443,"uuid":"u"},)"
            R"({"type":"vless","tag":"b","server":"h","server_port":443,"uuid":"u","tls":{"enabled":true}}])"));
}

// The core reads comments and commas before a closing bracket; so does the parser.
void ParseOutboundTest::coreDocumentWithCommentsAndTrailingCommas_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("password");
    // Both line styles in one document: a # line before the opening brace and a // remark inside
    // the list. Each ends at its newline, so the JSON after it must survive.
    QTest::newRow("line comments") << QByteArray("# head\n{\"outbounds\": [ // list\n" + kTrojan + "]}")
                                   << "p";
    QTest::newRow("block comment") << QByteArray("{/* a\n b */\"outbounds\": [" + kTrojan + "]}") << "p";
    // A comma before the closing bracket and another before the closing brace, with white space in
    // between, so looking just at the next character would not find them.
    QTest::newRow("trailing commas") << QByteArray("{\"outbounds\": [" + kTrojan + ",\n ],\n}") << "p";
    // The password holds every mark the other rows use, including a comma followed by a bracket.
    // Removing comments or commas without tracking strings would shorten it, which the password
    // comparison reveals.
    QTest::newRow("comment marks inside a string stay")
        << QByteArray(
               R"({"outbounds":[{"type":"trojan","tag":"t","server":"h","server_port":1,"password":"a#b//c/*d*/,]"}]})")
        << "a#b//c/*d*/,]";
}

void ParseOutboundTest::coreDocumentWithCommentsAndTrailingCommas() {
    QFETCH(QByteArray, doc);
    QFETCH(QString, password);
    const ProfileRes res = tryParseOutbound(doc);
    QCOMPARE(res.profileType, ProfileType::singBox);
    // The cast gives both sides the same type, which QCOMPARE needs.
    QCOMPARE(res.outbounds.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(res.outbounds[0]["password"].get<std::string>()), password);
}

void ParseOutboundTest::localNodeDocument() {
    const ProfileRes res = tryParseOutbound(
        R"({"outbounds":[{"type":"trojan","tag":"t","server":"h","server_port":1,"password":"p"}]})");
    QCOMPARE(res.profileType, ProfileType::singBox);
    QCOMPARE(res.outbounds.size(), std::size_t(1));
    QVERIFY(res.outbounds[0]["password"] == "p");
}

void ParseOutboundTest::everyKeptCoreType() {
    // The document is put together as text: this opening, one object for each table entry, then
    // the closing brackets.
    QByteArray doc = R"({"outbounds":[)";
    // Each with what the core needs to start it.
    const QByteArray tls = R"("tls":{"enabled":true,"server_name":"s"})";
    const QByteArray key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    const QByteArray uuid = "bf000d23-0752-40b4-affe-68f7707a9661";
    // The order matters to the checks at the end: the eight types that are kept come first and the
    // five that are dropped come last. A new kept type changes the expected count, and if it goes
    // before wireguard also the index.
    const std::pair<const char *, QByteArray> types[] = {
        {"trojan", R"("password":"p")"},
        {"vless", R"("uuid":"u")"},
        {"vmess", R"("uuid":"u","security":"auto")"},
        {"hysteria", R"("auth_str":"a","up_mbps":10,"down_mbps":10,)" + tls},
        {"hysteria2", R"("password":"p",)" + tls},
        {"shadowsocks", R"("method":"aes-128-gcm","password":"p")"},
        {"tuic", R"("uuid":")" + uuid + R"(","password":"p",)" + tls},
        {"wireguard",
         R"("local_address":["10.0.0.2/32"],"private_key":")" + key + R"(","peer_public_key":")" + key + '"'},
        {"socks", ""},
        {"http", ""},
        {"dns", ""},
        {"block", ""},
        {"urltest", ""}};
    for (const auto &[t, body] : types) {
        doc += QByteArray(R"({"type":")") + t + R"(","tag":")" + t + R"(","server":"h","server_port":1)";
        // A separating comma is added just when there is a body. For socks the object stays
        // {"type":"socks","tag":"socks","server":"h","server_port":1}, without a stray comma
        // before its brace.
        doc += (body.isEmpty() ? QByteArray() : "," + body) + "},";
    }
    // Takes off the comma that the last pass of the loop left behind.
    doc.chop(1);
    doc += "]}";
    const ProfileRes res = tryParseOutbound(doc);
    // Of the 13 entries, socks, http, dns, block and urltest are dropped, leaving 8. Input order
    // is kept, so wireguard, the eighth in the table, sits at index 7.
    QCOMPARE(res.outbounds.size(), std::size_t(8));
    QVERIFY(res.outbounds[7]["type"] == "wireguard");
}

void ParseOutboundTest::clashDocument() {
    const ProfileRes res = tryParseOutbound("proxies:\n" + kGoodProxy +
                                            "  - {name: t, type: trojan, server: h, port: 2, password: p}\n");
    QCOMPARE(res.profileType, ProfileType::clash);
    // Both list items come out in the order they were written, so index 1 is the trojan.
    QCOMPARE(res.outbounds.size(), std::size_t(2));
    QVERIFY(res.outbounds[1]["type"] == "trojan");
}

// A JSON document with both lists is read by both paths; the Clash result wins.
void ParseOutboundTest::clashResultReplacesCoreResult() {
    const ProfileRes res = tryParseOutbound(
        R"({"outbounds":[{"type":"trojan","tag":"t"}],"proxies":[{"name":"s","type":"ss","server":"h","port":1,"cipher":"none","password":"p"}]})");
    QCOMPARE(res.profileType, ProfileType::clash);
    // A size of 1 shows that the lists are not merged. The type tells which list won: "ss" is the
    // Clash spelling and comes out as the core's "shadowsocks", while the other list held a
    // trojan.
    QCOMPARE(res.outbounds.size(), std::size_t(1));
    QVERIFY(res.outbounds[0]["type"] == "shadowsocks");
}

// A small document of each kind of refusal: the failure sentence comes first, the
// reason after it, in the chosen language.
void ParseOutboundTest::refusalSaysWhy_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray jsonSyntax =
        "{\n  \"outbounds\": [\n    {\"type\": \"trojan\",, \"tag\": \"t\"}\n  ]\n}\n";
    // The comment goes before the read; the column still counts it. The place is
    // where the reader stopped: the end of the token it could not use.
    const QByteArray jsonSyntaxAfterComment =
        "{\n  # nodes\n  \"outbounds\": [\n    /* x */ {\"type\": \"trojan\" \"tag\": \"t\"}\n  ]\n}\n";
    const QByteArray yamlSyntax = "proxies:\n  - name: a\n   type: ss\n";
    // Two entries of a type the Clash path does not take, and a vmess entry that gives just its
    // server and port. The message has to count them apart: 3 dropped, 2 for the type and 1 for an
    // invalid value.
    const QByteArray noUsableNodes = "proxies:\n  - {name: s1, type: snell}\n  - {name: s2, type: snell}\n"
                                     "  - {name: v, type: vmess, server: h, port: 1}\n";
    const QByteArray otherProgram = R"({"outbounds":[{"protocol":"vmess","settings":{"vnext":[]}}]})";
    // Entries of these types are not nodes, so they are not counted as dropped: the expected
    // reason is that the document lists no nodes, not that two were unusable.
    const QByteArray onlyPlumbing =
        R"({"outbounds":[{"type":"direct","tag":"d"},{"type":"block","tag":"b"}]})";
    // Fills the columns in the order language, text, message. The message arrives as a QString
    // because the Chinese rows could not go through fromLatin1 as the language does.
    const auto row = [](const char *name, const char *language, const QByteArray &text,
                        const QString &message) {
        QTest::newRow(name) << QString::fromLatin1(language) << text << message;
    };
    row("JSON syntax", "en_US", jsonSyntax,
        QStringLiteral("Failed to parse subscription. JSON syntax error at line 3, column 23."));
    row("JSON syntax after a comment", "en_US", jsonSyntaxAfterComment,
        QStringLiteral("Failed to parse subscription. JSON syntax error at line 4, column 35."));
    row("YAML syntax", "en_US", yamlSyntax,
        QStringLiteral("Failed to parse subscription. YAML syntax error at line 3, column 4."));
    // The list named in the reason depends on how the document was read: this YAML text is told
    // about "proxies", the JSON object in the next row about "outbounds".
    row("no proxies list", "en_US", "name: x\nrules: []\n",
        QStringLiteral("Failed to parse subscription. The document has no \"proxies\" list."));
    row("no outbounds list", "en_US", R"({"log": {"level": "info"}})",
        QStringLiteral("Failed to parse subscription. The document has no \"outbounds\" list."));
    // The giveaway is an outbound that has "protocol" where a core document has "type". It gets
    // its own reason rather than a complaint about a missing type.
    row("another program's format", "en_US", otherProgram,
        QStringLiteral("Failed to parse subscription. This is another program's configuration: its "
                       "outbounds use \"protocol\" instead of \"type\"."));
    row("no usable nodes", "en_US", noUsableNodes,
        QStringLiteral("Failed to parse subscription. No usable nodes: 3 dropped (2 of an unsupported type, "
                       "1 with an invalid value)."));
    row("no nodes", "en_US", onlyPlumbing,
        QStringLiteral("Failed to parse subscription. The document lists no nodes."));
    // The same document as the English row, so the counts 3, 2 and 1 must land in the right places
    // of a sentence with another word order.
    row("no usable nodes, zh_CN", "zh_CN", noUsableNodes,
        QStringLiteral(
            "解析订阅内容失败。没有可用的节点：舍弃了 3 个（2 个类型不受支持，1 个含无效的值）。"));
    row("JSON syntax, zh_HK", "zh_HK", jsonSyntax,
        QStringLiteral("解析訂閱內容失敗。JSON 語法錯誤，位於第 3 行第 23 列。"));
    row("another program's format, zh_HK", "zh_HK", otherProgram,
        QStringLiteral("解析訂閱內容失敗。這是其他程式的設定：其出站使用 protocol 而不是 type。"));
}

void ParseOutboundTest::refusalSaysWhy() {
    QFETCH(QString, language);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    // Must come before the parse, since the message is fetched inside failureOf. It overrides the
    // en_US that init() set for this row.
    setCurrentLanguage(language);
    QCOMPARE(failureOf(text), message);
}

// Every input here must end in the parse failure (expected 0) or in the given
// number of outbounds, with the bad proxy skipped: no crash, hang or blow-up.
void ParseOutboundTest::badInput_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty") << QByteArray() << 0;
    // Base64 text is refused as it stands; the parser is not expected to unpack it.
    QTest::newRow("base64 blob")
        << QByteArray("c3M6Ly9ZV1Z6TFRFeU9DMW5ZMjA2Y0dGemMzZHZjbVFAMS4yLjMuNDo0NDMjbm9kZQ==") << 0;
    QTest::newRow("core document, only direct and block")
        << QByteArray(R"({"outbounds":[{"type":"direct","tag":"d"},{"type":"block","tag":"b"}]})") << 0;
    QTest::newRow("core outbound without type")
        << QByteArray(R"({"outbounds":[{"type":"trojan","tag":"t"},{"tag":"x"}]})") << 0;
    QTest::newRow("core outbounds not a list") << QByteArray(R"({"outbounds":{"type":"trojan"}})") << 0;
    QTest::newRow("clash, all unsupported")
        << QByteArray("proxies:\n  - {name: w, type: wireguard}\n  - {name: s, type: snell}\n") << 0;
    // The explicit length is needed because the data starts with a NUL, where a plain C string
    // would end: six bytes, the seven letters and a final NUL make 14.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe\x80proxies\x00", 14) << 0;
    // The NUL is appended as a single character, since a literal containing it would be cut there
    // and the row would test a truncated document instead.
    QTest::newRow("nul inside yaml") << QByteArray("proxies:\n  - {name: a") + '\0' +
                                            QByteArray(", type: ss}\n")
                                     << 0;
    // The proxy is complete apart from its name, whose bytes are not valid UTF-8, so the refusal
    // comes from the encoding and not from a missing field.
    QTest::newRow("non-UTF-8 name") << QByteArray(
                                           "proxies:\n  - {name: \xc3\x28\xff, type: ss, server: h, port: 1, "
                                           "cipher: none, password: pw}\n")
                                    << 0;
    QTest::newRow("non-UTF-8 in JSON")
        << QByteArray("{\"outbounds\":[{\"type\":\"trojan\",\"tag\":\"\xff\xfe\"}]}") << 0;
    // The length counts the two bytes of the mark and twelve characters of two bytes each, 26 in
    // all. Without it the array would stop at the first zero byte.
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xff\xfe"
                                                   "p\0r\0o\0x\0i\0e\0s\0:\0 \0[\0]\0\n\0",
                                                   26)
                                     << 0;
    // The first proxy is complete, yet nothing is rescued from a document that breaks off later: a
    // syntax error refuses it as a whole.
    QTest::newRow("truncated yaml") << QByteArray("proxies:\n" + kGoodProxy +
                                                  "  - {name: t, type: trojan, ser")
                                    << 0;
    QTest::newRow("truncated json") << QByteArray(R"({"outbounds":[{"type":"trojan","tag":"t"},{"typ)") << 0;
    // A reader that recurses once per bracket without a bound would run out of stack here. The
    // deep rows below try the same with block indentation, with JSON and inside a single proxy.
    QTest::newRow("deep yaml flow") << repeat("[", 200000) << 0;
    // Each level is indented one space more than its parent, starting at two, which nests 1000
    // mappings in roughly 500 KB of text.
    QTest::newRow("deep yaml block") << [] {
        QByteArray doc = "proxies:\n";
        for (int i = 0; i < 1000; ++i)
            doc += QByteArray(i + 2, ' ') + "k:\n";
        return doc;
    }() << 0;
    // The brackets balance, so this is well-formed JSON and the depth is what has to stop the
    // reader.
    QTest::newRow("deep json") << QByteArray(R"({"outbounds":[{"type":"trojan","tag":"t","x":)" +
                                             repeat("[", 100000) + repeat("]", 100000) + "}]}")
                               << 0;
    // The deep value sits under a key the proxy does not need, and the rest of the proxy is good.
    // The refusal shows that depth is checked for the whole document, not just for the fields that
    // get used.
    QTest::newRow("deep inside a proxy")
        << QByteArray(
               "proxies:\n  - {name: a, type: ss, server: h, port: 1, cipher: none, password: pw, x: " +
               repeat("[", 1000) + repeat("]", 1000) + "}\n")
        << 0;
    // a0 holds 10 texts and each later list names the one before it 10 times, so a11 would expand
    // to 10^12 texts. The good proxy at the end must not rescue the document: expansion has to
    // stop long before it is complete.
    QTest::newRow("billion laughs") << [] {
        QByteArray doc = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
        for (int i = 1; i < 12; ++i) {
            const QByteArray prev = "*a" + QByteArray::number(i - 1);
            doc += "a" + QByteArray::number(i) + ": &a" + QByteArray::number(i) + " [" +
                   repeat(prev + ", ", 9) + prev + "]\n";
        }
        return doc + "proxies:\n" + kGoodProxy;
    }() << 0;
    // Here the number of nodes is small, about a thousand, but 1001 aliases of a 1 MiB text would
    // expand to about 1 GiB. Rows with 200000 keys are accepted, so it takes a bound on the text
    // and not one on the nodes to refuse this.
    QTest::newRow("one huge scalar aliased many times") << [] {
        QByteArray doc =
            "big: &big '" + repeat("x", 1 << 20) + "'\nmany: [" + repeat("*big, ", 1000) + "*big]\n";
        return doc + "proxies:\n" + kGoodProxy;
    }() << 0;
    QTest::newRow("alias to nothing") << QByteArray("proxies:\n  - *nothing\n") << 0;
    // The alias stands inside the list it names. Expanding it would never end, so an anchor must
    // not be usable until its own node is complete.
    QTest::newRow("alias into itself") << QByteArray("proxies: &p [*p]\n") << 0;
    // An alias may refer only to an anchor that came earlier in the text. Looking ahead would make
    // this proxy valid and the result 1.
    QTest::newRow("alias before its anchor")
        << QByteArray("proxies:\n  - {name: b, type: *s, server: h, port: 1, cipher: none, password: pw}\n"
                      "s: &s ss\n")
        << 0;
    // A large but harmless document that must be accepted. Comparing each new key with those
    // already read, one by one, would take about 200000 * 200000 / 2 = 20 billion steps, so a slow
    // lookup shows up here as a hang.
    QTest::newRow("many keys in one mapping (json)") << [] {
        QByteArray doc = R"({"outbounds":[)" + kTrojan + R"(],"x":{)";
        for (int i = 0; i < 200000; ++i)
            doc += "\"k" + QByteArray::number(i) + "\":1,";
        // Removes the comma after the last key. The two braces that follow close "x" and the
        // document.
        doc.chop(1);
        return doc + "}}";
    }() << 1;
    QTest::newRow("many keys in one mapping (yaml)") << [] {
        QByteArray doc = "x:\n";
        for (int i = 0; i < 200000; ++i)
            doc += "  k" + QByteArray::number(i) + ": 1\n";
        return doc + "proxies:\n" + kGoodProxy;
    }() << 1;
    // The first "proxies" is an empty list. If it won, the document would have no nodes and be
    // refused.
    QTest::newRow("duplicate keys, last value wins")
        << QByteArray("proxies: []\nproxies:\n" + kGoodProxy) << 1;
    // A one followed by 5000 zeros fits no integer type. It must not wrap round to some port that
    // looks valid.
    QTest::newRow("enormous number as port")
        << QByteArray("proxies:\n  - {name: a, type: ss, server: h, port: 1" + repeat("0", 5000) +
                      ", cipher: none, password: pw}\n")
        << 0;
    // 1e400 is above the largest double, about 1.8e308, so converting it would give infinity.
    QTest::newRow("enormous float as port")
        << QByteArray(
               "proxies:\n  - {name: a, type: ss, server: h, port: 1e400, cipher: none, password: pw}\n")
        << 0;
    // An impossible speed costs just its own proxy, and the good one before it is still delivered.
    // The two port rows above hold a single proxy, so they cannot show this difference.
    QTest::newRow("enormous speed skips hysteria")
        << QByteArray("proxies:\n" + kGoodProxy +
                      "  - {name: h, type: hysteria, server: h, port: 1, auth-str: a, "
                      "up: 1" +
                      repeat("0", 400) + ", down: 10}\n")
        << 1;
    // Unlike the speed in the row above, a port that is not a number refuses the whole
    // subscription, the good proxy included. The row with a list as type behaves the same way.
    QTest::newRow("port range") << QByteArray(
                                       "proxies:\n" + kGoodProxy +
                                       "  - {name: r, type: ss, server: h, port: 1000-2000, cipher: none, "
                                       "password: pw}\n")
                                << 0;
    QTest::newRow("type is a list") << QByteArray("proxies:\n" + kGoodProxy +
                                                  "  - {name: l, type: [ss, vmess], server: h, port: 1}\n")
                                    << 0;
    // Wireguard is kept when it comes from a core document, as everyKeptCoreType shows, but the
    // Clash path does not take it and skips the entry.
    QTest::newRow("unsupported type skipped")
        << QByteArray("proxies:\n" + kGoodProxy + "  - {name: w, type: wireguard, server: h, port: 1}\n")
        << 1;
    // A second document after "---" is refused rather than ignored or merged. The end marker "..."
    // in the next row starts no new document, so that text is accepted.
    QTest::newRow("two documents") << QByteArray("proxies:\n" + kGoodProxy + "---\nproxies:\n" + kGoodProxy)
                                   << 0;
    QTest::newRow("document end marker only") << QByteArray("proxies:\n" + kGoodProxy + "...\n") << 1;
    QTest::newRow("json scalar") << QByteArray("42") << 0;
    // The word alone is a text and not a key, so there is no list to find.
    QTest::newRow("yaml scalar") << QByteArray("proxies") << 0;
    QTest::newRow("null proxies") << QByteArray("proxies:\n") << 0;
    // A merge key needs a mapping, or a list of mappings, as its value; a text has no keys to
    // merge.
    QTest::newRow("merge key of a text") << QByteArray("proxies:\n  - {<<: x, name: a}\n") << 0;
    // Each level merges the one before it and also lists it twice, so its size roughly triples.
    // After 39 steps that is about 3^39, or 4 * 10^18 nodes, from 40 short lines. Merged content
    // must count towards the bounds just as aliased content does.
    QTest::newRow("merge keys multiplying an alias bomb") << [] {
        QByteArray doc = "a0: &a0 {k: v, l: w}\n";
        for (int i = 1; i < 40; ++i)
            doc += "a" + QByteArray::number(i) + ": &a" + QByteArray::number(i) + " {<<: *a" +
                   QByteArray::number(i - 1) + ", x" + QByteArray::number(i) + ": [*a" +
                   QByteArray::number(i - 1) + ", *a" + QByteArray::number(i - 1) + "]}\n";
        return doc + "proxies:\n" + kGoodProxy;
    }() << 0;
}

void ParseOutboundTest::badInput() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    // Zero stands for a refusal, not for an empty result: if the text parsed, failureOf returns an
    // empty string, which does not start with the sentence.
    if (expected == 0) {
        const QString failure = failureOf(text);
        QVERIFY2(failure.startsWith(QLatin1String(kFailure)), qPrintable(failure));
        return;
    }
    const ProfileRes res = tryParseOutbound(text);
    QCOMPARE(int(res.outbounds.size()), expected);
    // What comes out must print as JSON again (it is stored in the preferences).
    QVERIFY(!res.outbounds.dump().empty());
}

// The bounds themselves, at the reader.
void ParseOutboundTest::readerLimits() {
    using namespace ardo::parser;
    // In order: how deep the tree may nest, how many nodes it may have and how much text it may
    // hold once aliases are expanded. The checks below go past one bound at a time.
    const TreeLimits tight{4, 50, 100};
    // The mapping and four lists make five levels, one more than allowed. The next line has one
    // list fewer and passes at exactly 4, so the bound is inclusive.
    QVERIFY_THROWS_EXCEPTION(ParseError, readYamlDocument("a: [[[[1]]]]", tight));
    QCOMPARE(readYamlDocument("a: [[[1]]]", tight).dump(), std::string(R"({"a":[[[1]]]})"));
    // 60 items exceed the 50 nodes, while their 60 characters of text stay below 100.
    QVERIFY_THROWS_EXCEPTION(ParseError, readYamlDocument(repeat("- x\n", 60), tight));
    // The text is 60 characters long and the alias adds it again, which makes 120. Written once it
    // would fit, so this proves that each alias is charged for what it copies.
    QVERIFY_THROWS_EXCEPTION(ParseError, readYamlDocument("a: &a '" + repeat("y", 60) + "'\nb: *a\n", tight));
    QVERIFY_THROWS_EXCEPTION(ParseError, readJsonDocument("[[[[[1]]]]]", tight));
}

void ParseOutboundTest::plainScalars_data() {
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("int") << QByteArray("v: 443") << QByteArray(R"({"v":443})");
    QTest::newRow("negative") << QByteArray("v: -5") << QByteArray(R"({"v":-5})");
    // As a number this would lose its zero or turn octal (83), and a password written this way
    // would no longer match.
    QTest::newRow("leading zero stays text") << QByteArray("v: 0123") << QByteArray(R"({"v":"0123"})");
    QTest::newRow("hex stays text") << QByteArray("v: 0x1F") << QByteArray(R"({"v":"0x1F"})");
    QTest::newRow("float") << QByteArray("v: 1.5") << QByteArray(R"({"v":1.5})");
    // Read as a number it would print as 100000.0, not as it was written.
    QTest::newRow("exponent stays text") << QByteArray("v: 1e5") << QByteArray(R"({"v":"1e5"})");
    // Thirty digits fit no 64-bit integer, and a double would round them.
    QTest::newRow("huge stays text") << QByteArray("v: 123456789012345678901234567890")
                                     << QByteArray(R"({"v":"123456789012345678901234567890"})");
    // Just the spellings of true and false become booleans. The older YAML words "yes" and "on"
    // stay text.
    QTest::newRow("bools") << QByteArray("[true, False, TRUE, yes, on]")
                           << QByteArray(R"([true,false,true,"yes","on"])");
    // The quoted empty text is not a null, and the comma before the bracket adds no fifth element.
    QTest::newRow("nulls") << QByteArray("[~, null, NULL, '', ]") << QByteArray(R"([null,null,null,""])");
    QTest::newRow("quoted stays text")
        << QByteArray("[\"1\", '2', !!str 3]") << QByteArray(R"(["1","2","3"])");
    // The values that would become a number, a boolean or a null elsewhere keep their spelling as
    // keys, since JSON keys are strings.
    QTest::newRow("keys are text") << QByteArray("{1: a, true: b, ~: c}")
                                   << QByteArray(R"({"1":"a","true":"b","~":"c"})");
    // The written b replaces the merged one even though the merge key comes first. Written keys
    // are also placed first in the result, followed by what the merge adds.
    QTest::newRow("merge key: written keys win")
        << QByteArray("{<<: {a: 1, b: 1}, b: 2}") << QByteArray(R"({"b":2,"a":1})");
    QTest::newRow("merge key with an alias") << QByteArray("d: &d {x: 1, y: 2}\ne: {y: 3, <<: *d}")
                                             << QByteArray(R"({"d":{"x":1,"y":2},"e":{"y":3,"x":1}})");
    // k is in both mappings and is taken from a, the first in the list. p and q each exist in one
    // of them, so c gets all three keys.
    QTest::newRow("merge key list: the earlier mapping wins")
        << QByteArray("a: &a {k: a, p: 1}\nb: &b {k: b, q: 2}\nc: {<<: [*a, *b]}")
        << QByteArray(R"({"a":{"k":"a","p":1},"b":{"k":"b","q":2},"c":{"k":"a","p":1,"q":2}})");
    // Quotes turn << into ordinary text, just as they turn 1 into "1", so nothing is merged.
    QTest::newRow("quoted merge key is a plain key")
        << QByteArray("{'<<': {a: 1}}") << QByteArray(R"({"<<":{"a":1}})");
}

void ParseOutboundTest::plainScalars() {
    QFETCH(QByteArray, yaml);
    QFETCH(QByteArray, json);
    // The printed form separates 443 from "443" and also shows the key order, which the merge rows
    // depend on.
    QCOMPARE(QByteArray::fromStdString(ardo::parser::readYamlDocument(yaml).dump()), json);
}

// Runs with a QCoreApplication, so no display is needed. The include after it is required because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(ParseOutboundTest)
#include "test_parse_outbound.moc"
