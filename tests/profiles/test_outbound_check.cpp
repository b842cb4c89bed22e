// The last pass over a profile's outbounds: fields rebuilt from the core's own lists,
// values the core refuses at start, tags and detours over the whole list.
#include "profiles/parser/outbound_check.h"

#include <QTest>

using namespace ardo::parser;
using ardo::ojson;

namespace {

const char *kUuid = "bf000d23-0752-40b4-affe-68f7707a9661";
// 43 characters of unpadded URL-safe base64 carry 32 bytes. The WireGuard key below uses the
// padded standard form instead, so the two aren't interchangeable.
const char *kRealityKey = "-BFoZPGMA5tOd9c72WTml1g1Z5jYwlgZdbmKEqMJsX4";
// 32 zero bytes, standard base64.
const char *kWireGuardKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// Swaps the placeholders for well-formed values at every occurrence. Matching is case-sensitive,
// so field names such as "uuid" and "public_key" stay as they are. A new placeholder must not
// occur inside another one or inside a value inserted earlier in the chain.
QByteArray withUuid(QByteArray json) {
    return json.replace("UUID", kUuid).replace("PUBKEY", kRealityKey).replace("WGKEY", kWireGuardKey);
}

// Keeps list order, which the expected lists rely on. A tag that is missing or not text makes
// get() throw, which fails the test.
QStringList tagsOf(const ojson &list) {
    QStringList tags;
    for (const ojson &o : list)
        tags << QString::fromStdString(o["tag"].get<std::string>());
    return tags;
}

} // namespace

// Qt Test pairs slots by name: oneOutbound_data() fills the table, then oneOutbound() runs once
// per row, and likewise for tagsAndDetours. Renaming one of a pair without the other breaks the
// link.
class OutboundCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneOutbound_data();
    void oneOutbound();
    void tagsAndDetours_data();
    void tagsAndDetours();
    void pluginOptionsAreEscaped();
};

void OutboundCheckTest::oneOutbound_data() {
    QTest::addColumn<QByteArray>("in");
    // The outbound after the pass, or the start of the reason it is refused.
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("refusal");

    // Leaving refusal out means the outbound must be accepted and equal out. Rows that expect a
    // refusal pass an empty out, which is then never parsed.
    const auto row = [](const char *name, const char *in, const char *out, const char *refusal = "") {
        QTest::newRow(name) << withUuid(in) << withUuid(out) << QString::fromLatin1(refusal);
    };

    // Fields the core does not know, or that reach outside the node.
    row("unknown fields go, known ones stay in order",
        R"({"type":"vless","tag":"a","zeta":1,"server":"h","server_port":443,"uuid":"UUID","xhttp_settings":{}})",
        R"({"type":"vless","tag":"a","server":"h","server_port":443,"uuid":"UUID"})");
    // Removal works at both levels: the binding and routing fields go from the outbound itself,
    // certificate_path from inside tls, while server_name beside it stays. The node is kept, not
    // refused.
    row("fields reaching outside go",
        R"({"type":"trojan","tag":"a","server":"h","server_port":1,"password":"p","bind_interface":"eth0",)"
        R"("routing_mark":7,"netns":"/run/netns/x","inet4_bind_address":"10.0.0.1","protect_path":"/s",)"
        R"("tls":{"enabled":true,"certificate_path":"/etc/ssl/x.pem","server_name":"s"}})",
        R"({"type":"trojan","tag":"a","server":"h","server_port":1,"password":"p","tls":{"enabled":true,"server_name":"s"}})");
    row("wireguard loses its system interface",
        R"({"type":"wireguard","tag":"w","server":"h","server_port":51820,"system_interface":true,)"
        R"("interface_name":"wg0","local_address":["10.0.0.2/32"],"private_key":"WGKEY","peer_public_key":"WGKEY"})",
        R"({"type":"wireguard","tag":"w","server":"h","server_port":51820,"local_address":["10.0.0.2/32"],)"
        R"("private_key":"WGKEY","peer_public_key":"WGKEY"})");
    // Worker counts: the core panics on a negative one and reserves memory per worker.
    for (const char *workers : {"-1", "100000000"}) {
        // Built without the row lambda because the worker count is spliced into the JSON text.
        // Both bad values lead to the same result: the field is removed and the node survives.
        QTest::newRow(qPrintable(QStringLiteral("wireguard with %1 workers uses the default").arg(workers)))
            << withUuid(QByteArray(R"({"type":"wireguard","tag":"w","server":"h","server_port":1,)"
                                   R"("private_key":"WGKEY","peer_public_key":"WGKEY","workers":)") +
                        workers + "}")
            << withUuid(R"({"type":"wireguard","tag":"w","server":"h","server_port":1,)"
                        R"("private_key":"WGKEY","peer_public_key":"WGKEY"})")
            << QString();
    }
    // Guards against a fix for the rows above that simply removes the field every time.
    row("wireguard keeps a worker count in range",
        R"({"type":"wireguard","tag":"w","server":"h","server_port":1,"private_key":"WGKEY","peer_public_key":"WGKEY","workers":1})",
        R"({"type":"wireguard","tag":"w","server":"h","server_port":1,"private_key":"WGKEY","peer_public_key":"WGKEY","workers":1})");
    // The filter goes into nested objects and keeps their known fields: early_data_header_name
    // stays while its neighbour future is dropped.
    row("unknown fields inside transport and tls go",
        R"({"type":"vmess","tag":"v","server":"h","server_port":1,"uuid":"UUID","security":"auto",)"
        R"("transport":{"type":"ws","path":"/","early_data_header_name":"x","future":1},"tls":{"enabled":true,"fragment":true}})",
        R"({"type":"vmess","tag":"v","server":"h","server_port":1,"uuid":"UUID","security":"auto",)"
        R"("transport":{"type":"ws","path":"/","early_data_header_name":"x"},"tls":{"enabled":true}})");

    // Loosely typed values with a plain meaning are mended.
    row("numbers and flags written as text",
        R"({"type":"vmess","tag":"v","server":"h","server_port":"443","uuid":"UUID","alter_id":"0",)"
        R"("tls":{"enabled":"true","insecure":"false"}})",
        R"({"type":"vmess","tag":"v","server":"h","server_port":443,"uuid":"UUID","alter_id":0,)"
        R"("tls":{"enabled":true,"insecure":false}})");
    // The reverse of the row above: where the core wants text, a number is written out, so tag 7
    // becomes "7" and the node isn't refused for its type.
    row("numeric tag and password become text",
        R"({"type":"trojan","tag":7,"server":"h","server_port":1,"password":1234})",
        R"({"type":"trojan","tag":"7","server":"h","server_port":1,"password":"1234"})");
    // The added utls block follows reality inside tls, and its place matters because the results
    // are compared as dumped text.
    row("reality without uTLS gets it",
        R"({"type":"vless","tag":"r","server":"h","server_port":1,"uuid":"UUID",)"
        R"("tls":{"enabled":true,"reality":{"enabled":true,"public_key":"PUBKEY","short_id":"0123abcd"}}})",
        R"({"type":"vless","tag":"r","server":"h","server_port":1,"uuid":"UUID",)"
        R"("tls":{"enabled":true,"reality":{"enabled":true,"public_key":"PUBKEY","short_id":"0123abcd"},)"
        R"("utls":{"enabled":true,"fingerprint":"chrome"}}})");
    // The two settings conflict, and uTLS wins: disable_sni is removed and the chosen fingerprint
    // is kept.
    row("uTLS cannot leave the server name out",
        R"({"type":"trojan","tag":"t","server":"h","server_port":1,"password":"p",)"
        R"("tls":{"enabled":true,"disable_sni":true,"utls":{"enabled":true,"fingerprint":"firefox"}}})",
        R"({"type":"trojan","tag":"t","server":"h","server_port":1,"password":"p",)"
        R"("tls":{"enabled":true,"utls":{"enabled":true,"fingerprint":"firefox"}}})");
    row("plugin file option goes",
        R"({"type":"shadowsocks","tag":"s","server":"h","server_port":1,"method":"aes-128-gcm","password":"p",)"
        R"("plugin":"v2ray-plugin","plugin_opts":"tls;cert=/etc/x.pem;host=a\\;b"})",
        R"({"type":"shadowsocks","tag":"s","server":"h","server_port":1,"method":"aes-128-gcm","password":"p",)"
        R"("plugin":"v2ray-plugin","plugin_opts":"tls=1;host=a\\;b"})");

    // Values the core refuses when it starts.
    const char *vless =
        R"({"type":"vless","tag":"r","server":"h","server_port":1,"uuid":"UUID","tls":{"enabled":true,)";
    // The vless prefix leaves both the outbound and its tls object open, so each suffix has to
    // close them after its own utls object. The out column is empty because a refused outbound
    // isn't compared.
    QTest::newRow("reality placeholder key")
        << withUuid(
               QByteArray(vless) +
               R"("reality":{"enabled":true,"public_key":"your-public-key","short_id":"ab"},"utls":{"enabled":true}}})")
        << QByteArray() << "its Reality public key";
    // The text is valid base64 but comes out one byte short of 32, so checking the alphabet alone
    // would let it through.
    QTest::newRow("reality key of 31 bytes")
        << withUuid(
               QByteArray(vless) +
               R"("reality":{"enabled":true,"public_key":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},"utls":{"enabled":true}}})")
        << QByteArray() << "its Reality public key";
    // The length is even and short, which leaves the characters as the only ground for refusal.
    QTest::newRow("reality short id not hex")
        << withUuid(
               QByteArray(vless) +
               R"("reality":{"enabled":true,"public_key":"PUBKEY","short_id":"xyz1"},"utls":{"enabled":true}}})")
        << QByteArray() << "its Reality short id";
    // The opposite case: all 18 characters are hex digits, so only the length, nine bytes, can be
    // refused.
    QTest::newRow("reality short id too long")
        << withUuid(
               QByteArray(vless) +
               R"("reality":{"enabled":true,"public_key":"PUBKEY","short_id":"0123456789abcdef00"},"utls":{"enabled":true}}})")
        << QByteArray() << "its Reality short id";
    row("uTLS fingerprint unknown",
        R"({"type":"trojan","tag":"t","server":"h","server_port":1,"password":"p","tls":{"enabled":true,"utls":{"enabled":true,"fingerprint":"netscape"}}})",
        "", "its uTLS fingerprint");
    row("vless flow unknown",
        R"({"type":"vless","tag":"v","server":"h","server_port":1,"uuid":"UUID","flow":"xtls-rprx-direct"})",
        "", "its flow");
    row("vmess cipher unknown",
        R"({"type":"vmess","tag":"v","server":"h","server_port":1,"uuid":"UUID","security":"aes-256-cfb"})",
        "", "its cipher");
    // TLS and the password are filled in so that the UUID is the only thing left to refuse. The
    // refusal rows in general need this, because a second defect could be reported first and hide
    // the check under test.
    row("tuic UUID that is not one",
        R"({"type":"tuic","tag":"t","server":"h","server_port":1,"uuid":"not-a-uuid","password":"p","tls":{"enabled":true,"server_name":"s"}})",
        "", "its UUID is not one");
    row("tuic congestion control unknown",
        R"({"type":"tuic","tag":"t","server":"h","server_port":1,"uuid":"UUID","congestion_control":"reno","tls":{"enabled":true}})",
        "", "its congestion control");
    row("tuic without TLS", R"({"type":"tuic","tag":"t","server":"h","server_port":1,"uuid":"UUID"})", "",
        "the core needs TLS");
    row("shadowsocks cipher unknown",
        R"({"type":"shadowsocks","tag":"s","server":"h","server_port":1,"method":"rc4","password":"p"})", "",
        "its cipher");
    // The 2022 ciphers take the password as a base64 key of a fixed size, 16 bytes for this one,
    // whereas the older aes-128-gcm derives its key from any text.
    row("shadowsocks 2022 key of the wrong size",
        R"({"type":"shadowsocks","tag":"s","server":"h","server_port":1,"method":"2022-blake3-aes-128-gcm","password":"secret"})",
        "", "its 2022 key");
    row("shadowsocks without password",
        R"({"type":"shadowsocks","tag":"s","server":"h","server_port":1,"method":"aes-128-gcm"})", "",
        "it has no password");
    row("obfs mode unknown",
        R"({"type":"shadowsocks","tag":"s","server":"h","server_port":1,"method":"none","plugin":"obfs-local","plugin_opts":"obfs=websocket"})",
        "", "its obfs mode");
    row("hysteria2 obfs unknown",
        R"({"type":"hysteria2","tag":"h","server":"h","server_port":1,"obfs":{"type":"xor","password":"p"},"tls":{"enabled":true}})",
        "", "its obfuscation");
    // A range in the wrong notation is refused, not rewritten, unlike the loosely typed values
    // above. server_ports stands here in place of server_port.
    row("hysteria2 port range with a dash",
        R"({"type":"hysteria2","tag":"h","server":"h","server_ports":["1000-2000"],"tls":{"enabled":true}})",
        "", "its port ranges");
    row("hysteria without speeds",
        R"({"type":"hysteria","tag":"h","server":"h","server_port":1,"auth_str":"a","tls":{"enabled":true}})",
        "", "it lacks its speeds");
    // The peer key is well formed, so the reason has to name the private one.
    row("wireguard key that is not one",
        R"({"type":"wireguard","tag":"w","server":"h","server_port":1,"private_key":"abc","peer_public_key":"WGKEY"})",
        "", "its private key");
    // Text such as "443" is mended, but 70000 is a number beyond the 65535 limit and has no plain
    // meaning to fall back on. This reason starts with the field's name, as do those for network
    // and connect_timeout below.
    row("port out of range", R"({"type":"trojan","tag":"t","server":"h","server_port":70000,"password":"p"})",
        "", "server_port has a value");
    row("network the core does not know",
        R"({"type":"trojan","tag":"t","server":"h","server_port":1,"password":"p","network":"quic"})", "",
        "network has a value");
    row("duration that is not one",
        R"({"type":"trojan","tag":"t","server":"h","server_port":1,"password":"p","connect_timeout":"soon"})",
        "", "connect_timeout has a value");
    row("transport the core lacks",
        R"({"type":"vless","tag":"v","server":"h","server_port":1,"uuid":"UUID","transport":{"type":"xhttp"}})",
        "", "the core has no transport");
    row("no server", R"({"type":"trojan","tag":"t","server_port":1,"password":"p"})", "", "it has no server");
    // A missing tag is refused at this stage, not invented; only tags that clash get a new name,
    // in finishOutbounds().
    row("no tag", R"({"type":"trojan","server":"h","server_port":1,"password":"p"})", "", "it has no tag");
    row("kind the core lacks", R"({"type":"naive","tag":"n","server":"h","server_port":1})", "",
        "the core has no outbound");
}

// checkOutbound() edits the outbound in place and returns a reason only when it refuses, so a row
// checks either the reason or the edited JSON.
void OutboundCheckTest::oneOutbound() {
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QFETCH(QString, refusal);
    ojson outbound = ojson::parse(in.constData());
    const auto why = checkOutbound(outbound);
    if (!refusal.isEmpty()) {
        QVERIFY2(why, "accepted");
        // Only the start is compared, which leaves the rest of the reason free to change. The full
        // text is shown on a mismatch.
        QVERIFY2(QString::fromStdString(*why).startsWith(refusal), why->c_str());
        // Refusal rows must leave here, since parsing their empty out would throw.
        return;
    }
    // The message argument may be evaluated even when the check passes, so the conditional keeps
    // an empty result from being dereferenced.
    QVERIFY2(!why, why ? why->c_str() : "");
    // Parsing and dumping the expected text evens out its spacing. Comparing text instead of JSON
    // values also makes the order of the dumped keys count.
    QCOMPARE(QString::fromStdString(outbound.dump()),
             QString::fromStdString(ojson::parse(out.constData()).dump()));
}

void OutboundCheckTest::tagsAndDetours_data() {
    QTest::addColumn<QByteArray>("outbounds");
    QTest::addColumn<QStringList>("tags");
    // Builds a trojan node that is valid in itself, so that its tag and detour alone decide the
    // outcome. Without a detour the key is left out entirely.
    const auto node = [](const char *tag, const char *detour = nullptr) {
        QByteArray o = QByteArray(R"({"type":"trojan","tag":")") + tag +
                       R"(","server":"h","server_port":1,"password":"p")";
        if (detour)
            o += QByteArray(R"(,"detour":")") + detour + '"';
        return o + '}';
    };
    // A tag used by the configuration counts as already taken, so even its first use in a profile
    // gets the suffix (2).
    QTest::newRow("configuration tags are renamed")
        << "[" + node("proxy") + "," + node("autoSelect") + "," + node("freedom") + "," + node("dns-out") +
               "," + node("block") + "," + node("dns_local") + "]"
        << QStringList{"proxy (2)",   "autoSelect (2)", "freedom (2)",
                       "dns-out (2)", "block (2)",      "dns_local (2)"};
    // Tags are settled in list order. The second a becomes "a (2)", so the node really called "a
    // (2)" finds its name taken and becomes "a (2) (2)". The last a tries (2), finds it used and
    // gets (3).
    QTest::newRow("repeated tags are told apart")
        << "[" + node("a") + "," + node("a") + "," + node("a (2)") + "," + node("a") + "]"
        << QStringList{"a", "a (2)", "a (2) (2)", "a (3)"};
    // The target comes after the node that uses it, so detours can't be judged while walking the
    // list once from the front.
    QTest::newRow("detour to a node that stays")
        << "[" + node("front", "back") + "," + node("back") + "]" << QStringList{"front", "back"};
    // Dropping spreads: a goes because its target doesn't exist, then b goes because a has gone.
    // Only c, which has no detour, is left.
    QTest::newRow("detour to a missing tag, and a chain through it")
        << "[" + node("a", "gone") + "," + node("b", "a") + "," + node("c") + "]" << QStringList{"c"};
    // Every target exists here, so a lookup by tag alone would keep them all. The circle a, b, c
    // never reaches a node without a detour, and "in" leads into it. The chain from d ends at e,
    // so both stay.
    QTest::newRow("detours in a circle, and a chain into it")
        << "[" + node("a", "b") + "," + node("b", "c") + "," + node("c", "a") + "," + node("in", "a") + "," +
               node("d", "e") + "," + node("e") + "]"
        << QStringList{"d", "e"};
    QTest::newRow("a node that is its own detour")
        << "[" + node("self", "self") + "," + node("t") + "]" << QStringList{"t"};
    // The node called bad has no detour and falls to the checks on its own fields. The detour from
    // a must be judged against the nodes that survive those checks, which leaves the list empty.
    QTest::newRow("detour to a dropped node")
        << "[" + node("a", "bad") + R"(,{"type":"vless","tag":"bad","server":"h","server_port":1,"uuid":""}])"
        << QStringList{};
}

// finishOutbounds() works on the list in place, so dropped nodes show as missing tags and renamed
// ones as changed tags. Order counts as well.
void OutboundCheckTest::tagsAndDetours() {
    QFETCH(QByteArray, outbounds);
    QFETCH(QStringList, tags);
    ojson list = ojson::parse(outbounds.constData());
    finishOutbounds(list);
    QCOMPARE(tagsOf(list), tags);
}

// Semicolons, equals signs and backslashes in a value each get a backslash. Thus a;mode=quic
// becomes a\;mode\=quic and can't add a mode option of its own, and the single backslash ending
// the path is doubled so that it can't escape whatever follows.
void OutboundCheckTest::pluginOptionsAreEscaped() {
    QCOMPARE(QString::fromStdString(joinPluginOptions({{"host", "a;mode=quic"}, {"path", "/x=1\\"}})),
             QStringLiteral("host=a\\;mode\\=quic;path=/x\\=1\\\\"));
}

QTEST_GUILESS_MAIN(OutboundCheckTest)
#include "test_outbound_check.moc"
