// Clash proxies to core outbounds: one table of proxies in and outbounds out, the
// intermediate Kite node, and the helpers' own rules.
#include "profiles/parser/kite.h"

#include <QTest>

using namespace ardo::parser;
using ardo::ojson;

namespace {

// The outbounds that the Clash path makes of one document.
ojson convert(const QByteArray &yaml) {
    // Kite2Sing is given a pointer to this object, so it is a named local that lives through the
    // second step. A ParseError from either step passes straight to the caller.
    Clash2Kite clash(yaml);
    const Kite2Sing sing({&clash});
    return sing.outbounds;
}

// Wraps one flow mapping as the single entry of a proxies list, so a table row needs to hold just
// the proxy. The result is still a list, with one outbound or none.
ojson convertProxy(const QByteArray &flowMapping) {
    return convert("proxies:\n  - " + flowMapping + "\n");
}

// Qt Test stores a bare string literal as a QString, which would not match the QByteArray columns.
// Rows that join a literal with uuid are QByteArray already and do without this.
QByteArray j(const char *json) {
    return QByteArray(json);
}

} // namespace

// moc misreads raw strings with unbalanced braces inside a class body, so the
// slots are defined after it.
class ClashConversionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds a slot's rows by the _data suffix and then runs the slot once for each row, so
    // the two names must change together.
    void proxyToOutbound_data();
    void proxyToOutbound();
    void kiteNodes();
    void laterDuplicateNamesAreKept();
    void documentFailures_data();
    void documentFailures();
    void badPortsFailTheConversion_data();
    void badPortsFailTheConversion();
    void getSpeed_data();
    void getSpeed();
    void getHost_data();
    void getHost();
    void pluginOptionText();
};

// The expected text fixes the order of members as well as their values: the protocol's own
// settings first, then type, tag, transport, tls, server and server_port. A new field in the
// converter has to go in the matching place here. A null row means that the proxy is left out of
// the list without an error.
void ClashConversionTest::proxyToOutbound_data() {
    QTest::addColumn<QByteArray>("proxy");
    QTest::addColumn<QByteArray>("expected"); // the outbound, or null when skipped

    const QByteArray uuid = "bf000d23-0752-40b4-affe-68f7707a9661";
    const QByteArray pk = "-BFoZPGMA5tOd9c72WTml1g1Z5jYwlgZdbmKEqMJsX4";

    // shadowsocks
    QTest::newRow("ss")
        << j("{name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, password: pw}")
        << j(R"({"method":"aes-128-gcm","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    // A cipher outside the accepted set drops this proxy quietly; it does not raise a ParseError
    // as a broken document does.
    QTest::newRow("ss cipher not accepted")
        << j("{name: a, type: ss, server: h, port: 1, cipher: rc4, password: pw}") << j("null");
    // Read as a number, 0123 would lose its leading zero or be taken as octal, and the password
    // would no longer match the server's.
    QTest::newRow("ss numeric-looking password keeps its text")
        << j("{name: a, type: ss, server: h, port: 1, cipher: none, password: 0123}")
        << j(R"({"method":"none","password":"0123","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    // The outbound needs a JSON string, so a password that YAML would resolve to an integer must
    // come out in quotes.
    QTest::newRow("ss number password as text")
        << j("{name: a, type: ss, server: h, port: 1, cipher: none, password: 123456}")
        << j(R"({"method":"none","password":"123456","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    // Both names and keys are translated: the plugin obfs becomes obfs-local, mode becomes obfs
    // and host becomes obfs-host.
    QTest::newRow("ss obfs plugin: obfs-local, obfs= and obfs-host=")
        << j("{name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, password: pw, plugin: obfs, "
             "plugin-opts: {mode: tls, host: cdn.example}}")
        << j(R"({"plugin":"obfs-local","plugin_opts":"obfs=tls;obfs-host=cdn.example","method":"aes-128-gcm","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    // Asking for mux costs the whole proxy instead of just the option, unlike the unknown options
    // further down, which are left out while the proxy stays.
    QTest::newRow("ss plugin with mux")
        << j("{name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, "
             "password: pw, plugin: v2ray-plugin, plugin-opts: {mode: websocket, mux: true}}")
        << j("null");
    // The options become one string of key=value pairs joined by semicolons, so mode, tls, host
    // and path give mode=websocket;tls=true;host=h.example;path=/p.
    QTest::newRow("ss v2ray-plugin")
        << j("{name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, password: pw, plugin: "
             "v2ray-plugin, "
             "plugin-opts: {mode: websocket, tls: true, host: h.example, path: /p}}")
        << j(R"({"plugin":"v2ray-plugin","plugin_opts":"mode=websocket;tls=true;host=h.example;path=/p","method":"aes-128-gcm","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    QTest::newRow("ss plugin the core lacks")
        << j("{name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, "
             "password: pw, plugin: shadow-tls, plugin-opts: {host: x}}")
        << j("null");
    QTest::newRow("ss empty plugin")
        << j("{name: a, type: ss, server: h, port: 1, cipher: none, password: pw, "
             "plugin: '', plugin-opts: {mode: x}}")
        << j(R"({"plugin":"","plugin_opts":"","method":"none","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    // The proxy is skipped rather than converted with its TLS setting silently lost. The next row
    // holds the same rule for a transport.
    QTest::newRow("ss with tls")
        << j("{name: a, type: ss, server: h, port: 1, cipher: none, password: pw, tls: true}") << j("null");
    QTest::newRow("ss with a transport")
        << j("{name: a, type: ss, server: h, port: 1, cipher: none, password: pw, "
             "network: ws}")
        << j("null");
    // Quotes around the port make it YAML text, yet server_port must come out as the number 8443.
    QTest::newRow("port as text")
        << j("{name: a, type: ss, server: h, port: '8443', cipher: none, password: pw}")
        << j(R"({"method":"none","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":8443})");
    QTest::newRow("numeric name becomes a text tag")
        << j("{name: 123, type: ss, server: h, port: 1, cipher: none, password: pw}")
        << j(R"({"method":"none","password":"pw","type":"shadowsocks","tag":"123","server":"h","server_port":1})");
    // A missing name skips the proxy, whereas a missing type, tested under documentFailures, fails
    // the whole document.
    QTest::newRow("no name") << j("{type: ss, server: h, port: 1, cipher: none, password: pw}") << j("null");

    // vmess
    QTest::newRow("vmess ws tls with Host")
        << "{name: a, type: vmess, server: h, port: 443, uuid: " + uuid +
               ", alterId: 0, cipher: auto, tls: true, servername: s.example, network: ws, "
               "ws-opts: {headers: {Host: cdn.example}}}"
        << R"({"security":"auto","alter_id":0,"uuid":")" + uuid +
               R"(","type":"vmess","tag":"a","transport":{"path":"/","headers":{"Host":"cdn.example"},"type":"ws"},"tls":{"server_name":"s.example","enabled":true},"server":"h","server_port":443})";
    // Without ws-opts the transport carries nothing but its type. Once ws-opts is there but gives
    // no path, as in the row above, the path is filled in as a single slash.
    QTest::newRow("vmess ws without options")
        << "{name: a, type: vmess, server: h, port: 80, uuid: " + uuid +
               ", alterId: 0, cipher: auto, network: ws}"
        << R"({"security":"auto","alter_id":0,"uuid":")" + uuid +
               R"(","type":"vmess","tag":"a","transport":{"type":"ws"},"server":"h","server_port":80})";
    // A host written directly in ws-opts ends up under headers as Host, the same place as one
    // given in the headers.
    QTest::newRow("vmess ws lower-case host")
        << "{name: a, type: vmess, server: h, port: 80, uuid: " + uuid +
               ", alterId: 0, cipher: auto, network: ws, ws-opts: {path: /x, host: c.example}}"
        << R"({"security":"auto","alter_id":0,"uuid":")" + uuid +
               R"(","type":"vmess","tag":"a","transport":{"path":"/x","headers":{"Host":"c.example"},"type":"ws"},"server":"h","server_port":80})";
    QTest::newRow("vmess grpc")
        << "{name: a, type: vmess, server: h, port: 443, uuid: " + uuid +
               ", alterId: 0, cipher: auto, tls: true, network: grpc, grpc-opts: {grpc-service-name: "
               "svc}}"
        << R"({"security":"auto","alter_id":0,"uuid":")" + uuid +
               R"(","type":"vmess","tag":"a","transport":{"service_name":"svc","type":"grpc"},"tls":{"enabled":true},"server":"h","server_port":443})";
    // The key stays in the outbound with a null value; it is neither left out nor turned into 0. A
    // missing uuid, in the next row, does drop the proxy.
    QTest::newRow("vmess without alterId carries null")
        << "{name: a, type: vmess, server: h, port: 1, uuid: " + uuid + ", cipher: auto}"
        << R"({"security":"auto","alter_id":null,"uuid":")" + uuid +
               R"(","type":"vmess","tag":"a","server":"h","server_port":1})";
    QTest::newRow("vmess without uuid")
        << j("{name: a, type: vmess, server: h, port: 1, cipher: auto}") << j("null");
    // The network name decides here: h2 and, in the next row, xhttp have no counterpart in the
    // output, so the proxy is dropped instead of falling back to plain TCP.
    QTest::newRow("h2 transport") << "{name: a, type: vmess, server: h, port: 1, uuid: " + uuid +
                                         ", network: h2}"
                                  << j("null");
    QTest::newRow("transport the core lacks")
        << "{name: a, type: vless, server: h, port: 1, uuid: " + uuid + ", network: xhttp}" << j("null");

    // trojan
    QTest::newRow("trojan gets TLS without asking")
        << j("{name: a, type: trojan, server: h, port: 443, password: pw}")
        << j(R"({"password":"pw","type":"trojan","tag":"a","tls":{"enabled":true},"server":"h","server_port":443})");
    // When sni and servername are both given, sni wins, so other does not appear. The spelling
    // disabled-sni is accepted as well as the disable-sni used by a tuic row below, and both give
    // disable_sni.
    QTest::newRow("trojan tls options")
        << j("{name: a, type: trojan, server: h, port: 443, password: 8888, sni: s.example, servername: "
             "other, "
             "alpn: [h2, http/1.1], skip-cert-verify: true, disabled-sni: true}")
        << j(R"({"password":"8888","type":"trojan","tag":"a","tls":{"insecure":true,"server_name":"s.example","alpn":["h2","http/1.1"],"disable_sni":true,"enabled":true},"server":"h","server_port":443})");

    // vless and Reality
    QTest::newRow("vless reality-opts")
        << "{name: a, type: vless, server: h, port: 443, uuid: " + uuid +
               ", flow: xtls-rprx-vision, servername: s.example, client-fingerprint: firefox, "
               "reality-opts: {public-key: " +
               pk + ", short-id: 0123abcd}}"
        << R"({"flow":"xtls-rprx-vision","uuid":")" + uuid +
               R"(","type":"vless","tag":"a","tls":{"server_name":"s.example","reality":{"enabled":true,"public_key":")" +
               pk +
               R"(","short_id":"0123abcd"},"utls":{"enabled":true,"fingerprint":"firefox"},"enabled":true},"server":"h","server_port":443})";
    // Here reality-opt is a mere switch and the keys sit on the proxy itself, but the result has
    // the same shape as with reality-opts. With no client-fingerprint, utls falls back to chrome.
    // TLS is on although the proxy never asks for it, and the short id 12 stays text.
    QTest::newRow("vless reality-opt with keys on the proxy")
        << "{name: a, type: vless, server: h, port: 443, uuid: " + uuid +
               ", reality-opt: true, public-key: " + pk + ", short-id: 12}"
        << R"({"uuid":")" + uuid +
               R"(","type":"vless","tag":"a","tls":{"reality":{"enabled":true,"public_key":")" + pk +
               R"(","short_id":"12"},"utls":{"enabled":true,"fingerprint":"chrome"},"enabled":true},"server":"h","server_port":443})";
    QTest::newRow("vless without uuid") << j("{name: a, type: vless, server: h, port: 443}") << j("null");

    // hysteria
    QTest::newRow("hysteria speeds as text")
        << j("{name: a, type: hysteria, server: h, port: 1, auth-str: au, up: 30 Mbps, down: '200 Mbps'}")
        << j(R"({"auth_str":"au","up_mbps":30,"down_mbps":200,"type":"hysteria","tag":"a","tls":{"enabled":true},"server":"h","server_port":1})");
    // The underscore spelling auth_str works like auth-str, and the number 42 becomes text. Speeds
    // given as plain numbers are taken as megabits per second.
    QTest::newRow("hysteria speeds as numbers, auth_str")
        << j("{name: a, type: hysteria, server: h, port: 1, auth_str: 42, up: 20, down: 100}")
        << j(R"({"auth_str":"42","up_mbps":20,"down_mbps":100,"type":"hysteria","tag":"a","tls":{"enabled":true},"server":"h","server_port":1})");
    QTest::newRow("hysteria without auth")
        << j("{name: a, type: hysteria, server: h, port: 1, up: 1, down: 1}") << j("null");
    // For hysteria both the auth string and the speeds are required, and lacking either drops the
    // proxy.
    QTest::newRow("hysteria without speeds")
        << j("{name: a, type: hysteria, server: h, port: 1, auth-str: au}") << j("null");
    // In hysteria2 the speeds are optional: the missing down is written as 0 and the proxy is
    // kept, where hysteria would drop it.
    QTest::newRow("hysteria2 text up, no down")
        << j("{name: a, type: hysteria2, server: h, port: 1, password: pw, up: 50 Mbps}")
        << j(R"({"password":"pw","up_mbps":50,"down_mbps":0,"type":"hysteria2","tag":"a","tls":{"enabled":true},"server":"h","server_port":1})");
    // Two flat Clash keys, obfs and obfs-password, are gathered into one obfs object with type and
    // password.
    QTest::newRow("hysteria2 obfs")
        << j("{name: a, type: hysteria2, server: h, port: 1, password: pw, obfs: salamander, "
             "obfs-password: o}")
        << j(R"({"password":"pw","obfs":{"type":"salamander","password":"o"},"up_mbps":0,"down_mbps":0,"type":"hysteria2","tag":"a","tls":{"enabled":true},"server":"h","server_port":1})");
    QTest::newRow("hysteria2 empty obfs dropped")
        << j("{name: a, type: hysteria2, server: h, port: 1, password: pw, obfs: ''}")
        << j(R"({"password":"pw","up_mbps":0,"down_mbps":0,"type":"hysteria2","tag":"a","tls":{"enabled":true},"server":"h","server_port":1})");
    // Leaving out just the obfs part would give an outbound that does not do what the proxy asked
    // for, so the proxy is dropped.
    QTest::newRow("hysteria2 obfs without password")
        << j("{name: a, type: hysteria2, server: h, port: 1, password: pw, obfs: salamander}") << j("null");

    // tuic
    QTest::newRow("tuic defaults")
        << "{name: a, type: tuic, server: h, port: 1, uuid: " + uuid + ", password: pw}"
        << R"({"uuid":")" + uuid +
               R"(","password":"pw","congestion_control":"bbr","udp_relay_mode":"native","type":"tuic","tag":"a","tls":{"enabled":true},"server":"h","server_port":1})";
    // Each value here replaces a default from the row before: cubic instead of bbr and quic
    // instead of native. Setting reduce-rtt adds zero_rtt_handshake, which is absent when not
    // asked for.
    QTest::newRow("tuic tuned")
        << "{name: a, type: tuic, server: h, port: 1, uuid: " + uuid +
               ", password: 123456, congestion-controller: cubic, udp-relay-mode: quic, reduce-rtt: true, "
               "alpn: [h3]}"
        << R"({"uuid":")" + uuid +
               R"(","password":"123456","congestion_control":"cubic","udp_relay_mode":"quic","zero_rtt_handshake":true,"type":"tuic","tag":"a","tls":{"alpn":["h3"],"enabled":true},"server":"h","server_port":1})";
    // A token does not stand in for the uuid, so this older form of the proxy is skipped.
    QTest::newRow("tuic v4 token, no uuid")
        << j("{name: a, type: tuic, server: h, port: 1, token: t}") << j("null");

    // socks and http keep their credentials
    QTest::newRow("socks5 with credentials")
        << j("{name: a, type: socks5, server: h, port: 1080, username: u, password: 1234}")
        << j(R"({"username":"u","password":"1234","type":"socks","tag":"a","server":"h","server_port":1080})");
    // TLS on a socks5 proxy drops it, while the http row that follows keeps its TLS and gets a tls
    // block.
    QTest::newRow("socks5 over tls") << j("{name: a, type: socks5, server: h, port: 1080, tls: true}")
                                     << j("null");
    QTest::newRow("http over tls with credentials")
        << j("{name: a, type: http, server: h, port: 443, username: u, password: p, tls: true, sni: "
             "s.example}")
        << j(R"({"username":"u","password":"p","type":"http","tag":"a","tls":{"server_name":"s.example","enabled":true},"server":"h","server_port":443})");

    // Loosely typed and differently spelt options, as Clash-compatible cores read them.
    QTest::newRow("vmess quoted alterId, tls and skip-cert-verify as text")
        << "{name: a, type: vmess, server: h, port: '443', uuid: " + uuid +
               ", alterId: '0', cipher: auto, tls: 'true', skip-cert-verify: 'true'}"
        << R"({"security":"auto","alter_id":0,"uuid":")" + uuid +
               R"(","type":"vmess","tag":"a","tls":{"insecure":true,"enabled":true},"server":"h","server_port":443})";
    // The text must be read for its meaning. Treating a non-empty string as true would switch TLS
    // on for a proxy that turned it off.
    QTest::newRow("tls false as text keeps TLS off")
        << "{name: a, type: vmess, server: h, port: 1, uuid: " + uuid +
               ", alterId: 0, cipher: auto, tls: 'false'}"
        << R"({"security":"auto","alter_id":0,"uuid":")" + uuid +
               R"(","type":"vmess","tag":"a","server":"h","server_port":1})";
    QTest::newRow("tuic disable-sni and reduce-rtt as text")
        << "{name: a, type: tuic, server: h, port: 1, uuid: " + uuid +
               ", password: pw, disable-sni: 'true', reduce-rtt: 'true'}"
        << R"({"uuid":")" + uuid +
               R"(","password":"pw","congestion_control":"bbr","udp_relay_mode":"native","zero_rtt_handshake":true,"type":"tuic","tag":"a","tls":{"disable_sni":true,"enabled":true},"server":"h","server_port":1})";
    // A false tls is left out of the option string altogether instead of being written as
    // tls=false, and skip-cert-verify disappears without costing the proxy.
    QTest::newRow("ss v2ray-plugin tls false, unknown options left out")
        << j("{name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, password: pw, plugin: "
             "v2ray-plugin, "
             "plugin-opts: {mode: websocket, tls: false, host: h.example, skip-cert-verify: true, path: /p}}")
        << j(R"({"plugin":"v2ray-plugin","plugin_opts":"mode=websocket;host=h.example;path=/p","method":"aes-128-gcm","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    // Semicolons and equals signs in a value get a backslash, so x;obfs=http becomes x\;obfs\=http
    // and stays one host value. Unescaped, it would add a second obfs option that contradicts the
    // first. The doubled backslashes in the expected text are JSON's own escaping.
    QTest::newRow("ss plugin values cannot add options")
        << j("{name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, password: pw, plugin: obfs, "
             "plugin-opts: {mode: tls, host: 'x;obfs=http'}}")
        << j(R"({"plugin":"obfs-local","plugin_opts":"obfs=tls;obfs-host=x\\;obfs\\=http","method":"aes-128-gcm","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":1})");
    // The flag changes more than the type: httpupgrade has host as a member of its own, where ws
    // keeps it under headers.
    QTest::newRow("ws with v2ray-http-upgrade is HTTP upgrade")
        << "{name: a, type: vless, server: h, port: 80, uuid: " + uuid +
               ", network: ws, ws-opts: {path: /u, headers: {Host: c.example}, v2ray-http-upgrade: true}}"
        << R"({"uuid":")" + uuid +
               R"(","type":"vless","tag":"a","transport":{"path":"/u","host":"c.example","type":"httpupgrade"},"server":"h","server_port":80})";
    // The merge key supplies the cipher and password that the proxy lacks, but the proxy's own
    // port 1 wins over the merged 9.
    QTest::newRow("merge keys fill a proxy")
        << j("{name: a, type: ss, server: h, port: 1, <<: {cipher: none, password: pw, port: 9}}")
        << j(R"({"method":"none","password":"pw","type":"shadowsocks","tag":"a","server":"h","server_port":1})");

    QTest::newRow("wireguard") << j("{name: a, type: wireguard, server: h, port: 1}") << j("null");
}

void ClashConversionTest::proxyToOutbound() {
    QFETCH(QByteArray, proxy);
    QFETCH(QByteArray, expected);
    const ojson want = ojson::parse(expected.constData());
    const ojson got = convertProxy(proxy);
    // A skipped proxy must give an empty list, not a list holding null, so the null marker is
    // turned into an empty array before comparing.
    const ojson wantList = want.is_null() ? ojson::array() : ojson::array({want});
    // Compared as text: member order matters.
    QCOMPARE(QString::fromStdString(got.dump()), QString::fromStdString(wantList.dump()));
}

// Looks at the intermediate nodes before Kite2Sing has touched them, so a failure here points to
// the first of the two steps.
void ClashConversionTest::kiteNodes() {
    const Clash2Kite ss(
        "proxies:\n  - {name: a, type: ss, server: h, port: 1, cipher: aes-128-gcm, password: pw}\n");
    QCOMPARE(QString::fromStdString(ss.outbounds.dump()),
             QStringLiteral(R"([{"tag":"a","protocol":"shadowsocks","transport":{"address":"h","port":1,)"
                            R"("tls_type":"none","tls":{},"protocol":"tcp","setting":{}},)"
                            R"("setting":{"method":"aes-128-gcm","password":"pw"}}])"));

    // The first proxy should come through. The second has a cipher that is not accepted and the
    // third a type that is not converted, so three entries leave one node, and neither of the bad
    // ones throws.
    const Clash2Kite vmess(
        "proxies:\n  - {name: v, type: vmess, server: h, port: '443', uuid: u, alterId: 0, "
        "cipher: auto, tls: true, servername: s, network: ws, ws-opts: {headers: {Host: c}}}\n"
        "  - {name: o, type: ss, server: h, port: 2, cipher: obfs, password: pw}\n"
        "  - {name: w, type: wireguard}\n");
    QCOMPARE(vmess.outbounds.size(), std::size_t(1));
    // The port is still the text 443 at this stage, because turning it into a checked number is
    // left to Kite2Sing. The default path is already filled in.
    QCOMPARE(QString::fromStdString(vmess.outbounds[0]["transport"].dump()),
             QStringLiteral(
                 R"({"address":"h","port":"443","tls_type":"tls","tls":{"server_name":"s","enabled":true},)"
                 R"("protocol":"ws","setting":{"path":"/","headers":{"Host":"c"}}})"));
}

// Repeated names are kept here; the parser's last pass gives them tags of their own.
void ClashConversionTest::laterDuplicateNamesAreKept() {
    const ojson out =
        convert("proxies:\n  - {name: a, type: ss, server: h1, port: 1, cipher: none, password: pw}\n"
                "  - {name: a, type: ss, server: h2, port: 2, cipher: none, password: pw}\n"
                "  - {name: b, type: ss, server: h3, port: 3, cipher: none, password: pw}\n");
    // Two entries share the name a, and both must survive in document order. The different servers
    // h1 and h2 tell them apart where the tag cannot.
    QCOMPARE(out.size(), std::size_t(3));
    QVERIFY(out[0]["server"] == "h1");
    QVERIFY(out[1]["server"] == "h2");
    QVERIFY(out[2]["tag"] == "b");
}

// Unlike an unsupported proxy, which is skipped, each of these is a fault in the structure of the
// document, and a single bad entry is enough to make reading it throw.
void ClashConversionTest::documentFailures_data() {
    QTest::addColumn<QByteArray>("yaml");
    QTest::newRow("not a mapping") << QByteArray("- a\n- b\n");
    QTest::newRow("no proxies") << QByteArray("rules: []\n");
    QTest::newRow("proxies not a list") << QByteArray("proxies: {a: 1}\n");
    QTest::newRow("proxy not a mapping") << QByteArray("proxies: [x]\n");
    QTest::newRow("type missing") << QByteArray("proxies: [{name: a, server: h}]\n");
    QTest::newRow("type is a list") << QByteArray("proxies: [{name: a, type: [ss]}]\n");
    QTest::newRow("network not text")
        << QByteArray("proxies: [{name: a, type: vmess, uuid: u, network: [ws], server: h, port: 1}]\n");
    // Each half would be acceptable alone; it is the second document in the same text that is
    // refused.
    QTest::newRow("two documents") << QByteArray("proxies: []\n---\nproxies: []\n");
    QTest::newRow("syntax error") << QByteArray("proxies: [{name: a\n");
}

void ClashConversionTest::documentFailures() {
    QFETCH(QByteArray, yaml);
    // The braces matter: with parentheses the statement would declare a new variable called yaml
    // instead of constructing an object from the row's text.
    QVERIFY_THROWS_EXCEPTION(ParseError, Clash2Kite{yaml});
}

// One bad port voids the whole Clash result, as the parser expects.
void ClashConversionTest::badPortsFailTheConversion_data() {
    // The rows cover the ways a port can be unusable: text that is no number, values outside the
    // 16-bit range, one too large even for a 64-bit integer, a fraction that must not be rounded,
    // and YAML's null.
    QTest::addColumn<QByteArray>("port");
    QTest::newRow("range") << QByteArray("'1000-2000'");
    QTest::newRow("too large") << QByteArray("70000");
    QTest::newRow("negative") << QByteArray("-1");
    QTest::newRow("enormous") << QByteArray("99999999999999999999999");
    QTest::newRow("fraction") << QByteArray("443.5");
    QTest::newRow("missing") << QByteArray("~");
}

void ClashConversionTest::badPortsFailTheConversion() {
    QFETCH(QByteArray, port);
    // The first proxy is sound on purpose, to show that it does not survive its bad neighbour.
    Clash2Kite clash("proxies:\n  - {name: ok, type: ss, server: h, port: 1, cipher: none, password: pw}\n"
                     "  - {name: a, type: ss, server: h, port: " +
                     port + ", cipher: none, password: pw}\n");
    // Reading succeeds and keeps both nodes, the bad port included, which proves that the
    // exception below comes from the second step.
    QCOMPARE(clash.outbounds.size(), std::size_t(2));
    QVERIFY_THROWS_EXCEPTION(ParseError, Kite2Sing({&clash}));
}

// Results are whole megabits per second. Text that cannot be understood gives 0 instead of an
// exception.
void ClashConversionTest::getSpeed_data() {
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<qint64>("mbps");
    QTest::newRow("integer") << QByteArray("100") << qint64(100);
    QTest::newRow("text with unit") << QByteArray("100 Mbps") << qint64(100);
    QTest::newRow("bare number text") << QByteArray("'75'") << qint64(75);
    QTest::newRow("no space") << QByteArray("100Mbps") << qint64(100);
    QTest::newRow("words") << QByteArray("fast") << qint64(0);
    // Fractions are rounded to the nearest whole number, not cut off, so 1.5 gives 2.
    QTest::newRow("fraction rounds") << QByteArray("1.5") << qint64(2);
    QTest::newRow("gigabits") << QByteArray("1 Gbps") << qint64(1000);
    QTest::newRow("lower-case unit") << QByteArray("'20 mbps'") << qint64(20);
    // 100 Kbps is 0.1 Mbps and would round to 0, the same result as for unreadable text, so a
    // small positive speed is raised to 1.
    QTest::newRow("kilobits, at least one") << QByteArray("100 Kbps") << qint64(1);
    // A capital B means bytes, so the value is multiplied by eight: 50 MB/s is 400 Mbps. In the
    // next row 500 KB/s is 4000 kilobits, which makes 4 with steps of 1000.
    QTest::newRow("megabytes a second") << QByteArray("50 MB/s") << qint64(400);
    QTest::newRow("kilobytes a second") << QByteArray("500 KB/s") << qint64(4);
    QTest::newRow("decimal with unit") << QByteArray("2.5 Gbps") << qint64(2500);
    QTest::newRow("unknown unit") << QByteArray("100 furlongs") << qint64(0);
    QTest::newRow("negative text") << QByteArray("'-5 Mbps'") << qint64(0);
    QTest::newRow("null") << QByteArray("~") << qint64(0);
    // A number too big to hold counts as unreadable and gives 0; it is not clamped to the largest
    // value.
    QTest::newRow("enormous") << QByteArray("'99999999999999999999999 Mbps'") << qint64(0);
}

void ClashConversionTest::getSpeed() {
    QFETCH(QByteArray, yaml);
    QFETCH(qint64, mbps);
    QCOMPARE(qint64(Clash2Kite::getSpeed(readYamlDocument(yaml))), mbps);
}

// The rows fix the order of lookup: host first, then Host, then Host inside headers. The first two
// each offer a later candidate as well, which must lose.
void ClashConversionTest::getHost_data() {
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<QString>("host");
    QTest::newRow("host") << QByteArray("{host: a, Host: b}") << "a";
    QTest::newRow("Host") << QByteArray("{Host: b, headers: {Host: c}}") << "b";
    QTest::newRow("headers") << QByteArray("{path: /, headers: {Host: c}}") << "c";
    QTest::newRow("none") << QByteArray("{path: /}") << "";
    // A list where a map belongs must count as no host, without an exception.
    QTest::newRow("headers not a map") << QByteArray("{headers: [Host]}") << "";
}

void ClashConversionTest::getHost() {
    QFETCH(QByteArray, yaml);
    QFETCH(QString, host);
    QCOMPARE(QString::fromStdString(Clash2Kite::getHost(readYamlDocument(yaml))), host);
}

// Pairs are written in the order the object holds them, not sorted by key, and the values need not
// be text: the number gives n=1 and false is spelt out as b=false.
void ClashConversionTest::pluginOptionText() {
    const ojson opts = ojson::parse(R"({"obfs":"tls","obfs-host":"h.example","n":1,"b":false})");
    QCOMPARE(QString::fromStdString(Kite2Sing::parseSSPluginOpts(opts)),
             QStringLiteral("obfs=tls;obfs-host=h.example;n=1;b=false"));
}

// The conversion works on text in memory, so an application object without a GUI is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(ClashConversionTest)
#include "test_clash_conversion.moc"
