// Every kind of node the Clash conversion makes must carry traffic, not only pass the
// core's check: for each Clash entry the real core serves the matching inbound on
// 127.0.0.1, a second core runs the converted outbound as its only way out, and a
// request to a local web server goes through both.
#include "support/core_fixture.h"
#include "support/tiny_http_server.h"

#include "base/utils.h"
#include "profiles/parser/profile_parser.h"
#include "settings/core_path.h"

#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace ardo;

namespace {

// The core running one configuration (given on stdin), with its log.
class Core {
public:
    explicit Core(const ojson &config) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        test::dieWithParent(m_process);
        m_process.start(settings::corePath(), {"run", "-c", "stdin", "--disable-color"});
        m_process.write(QByteArray::fromStdString(config.dump()));
        m_process.closeWriteChannel();
    }
    ~Core() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    Core(const Core &) = delete;
    Core &operator=(const Core &) = delete;

    // Waits until the log says the core started. A core that refuses its configuration
    // exits: no need to wait out the limit then.
    bool waitStarted() {
        const auto started = [this] { return log().contains("sing-box started"); };
        return QTest::qWaitFor([&] { return started() || m_process.state() == QProcess::NotRunning; },
                               15000) &&
               started();
    }
    QByteArray log() {
        m_log += m_process.readAll();
        return m_log;
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// A GET through an HTTP proxy on 127.0.0.1:proxyPort; the body, or the error text.
QByteArray fetchThrough(int proxyPort, const QString &url, bool *ok) {
    QNetworkAccessManager network;
    network.setProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(proxyPort)));
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(15000)) {
        *ok = false;
        return "no answer";
    }
    *ok = reply->error() == QNetworkReply::NoError;
    return *ok ? reply->readAll() : reply->errorString().toUtf8();
}

// A port for a listener, other than the ones already handed out; 0 when none is found.
int freshPort(const QList<int> &taken) {
    for (int tries = 0; tries < 20; ++tries) {
        const int port = getUnusedPort();
        if (port != 0 && !taken.contains(port))
            return port;
    }
    return 0;
}

} // namespace

// moc misreads raw strings with unbalanced braces inside a class body, so the
// slots are defined after it.
class ProtocolTrafficTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void nodeCarriesTraffic_data();
    void nodeCarriesTraffic();
    void cleanup();

private:
    QByteArray fill(QByteArray text, const QHash<QByteArray, QByteArray> &ports) const;

    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_values;
    test::TinyHttpServer m_web;
    // The row's cores and converted node, kept for cleanup().
    std::unique_ptr<Core> m_server;
    std::unique_ptr<Core> m_client;
    ojson m_node;
};

void ProtocolTrafficTest::initTestCase() {
    QVERIFY2(!settings::corePath().isEmpty(), "the proxy core is needed (scripts/setup builds it)");
    QVERIFY(m_dir.isValid());
    m_web.serve("/hello", {200, "hello through the node", "text/plain"});

    QByteArray pair;
    QCOMPARE(test::runCommand(settings::corePath(), {"generate", "tls-keypair", "ardo.test"}, &pair), 0);
    const qsizetype certAt = pair.indexOf("-----BEGIN CERTIFICATE-----");
    QVERIFY2(certAt > 0, pair.constData());
    const QString keyPath = m_dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = m_dir.filePath(QStringLiteral("cert.pem"));
    for (const auto &[path, pem] :
         {std::pair{keyPath, pair.left(certAt)}, std::pair{certPath, pair.mid(certAt)}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pem);
    }

    m_values["$UUID"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    // The server side of TLS, as every TLS inbound below has it.
    m_values["$TLS"] = QByteArray::fromStdString(ojson{
        {"enabled", true},
        {"server_name", "ardo.test"},
        {"certificate_path", certPath.toStdString()},
        {"key_path", keyPath.toStdString()}}.dump());
}

QByteArray ProtocolTrafficTest::fill(QByteArray text, const QHash<QByteArray, QByteArray> &ports) const {
    for (const QHash<QByteArray, QByteArray> *values : {&ports, &m_values}) {
        for (auto it = values->begin(); it != values->end(); ++it)
            text.replace(it.key(), it.value());
    }
    return text;
}

// Each row: a Clash entry (server 127.0.0.1, port $PORT) and the inbound that serves
// it. $TLS is the server's TLS with a certificate for ardo.test.
//
// Not here, for want of a server in the pinned core: Reality (built without its
// server side) and the shadowsocks plugins (client side only). Clash's h2 and http
// transports are skipped by the conversion.
void ProtocolTrafficTest::nodeCarriesTraffic_data() {
    QTest::addColumn<QByteArray>("clash");
    QTest::addColumn<QByteArray>("server");
    // What a core logs when a known race of the pinned core, not the node, failed the
    // request; the request is then made again.
    QTest::addColumn<QByteArray>("coreRace");
    auto row = [](const char *name, const char *clash, const char *server, const char *coreRace = "") {
        QTest::newRow(name) << QByteArray(clash) << QByteArray(server) << QByteArray(coreRace);
    };
    // The shadowsocks 2022 client stores its request salt only after writing the
    // request, and refuses an answer that comes back before that.
    const char *ss2022Race = "bad request salt";
    // The HTTP-upgrade server drops what the HTTP server read ahead of its hijack: the
    // start of the VMess request, which then fails to authenticate.
    const char *upgradeRace = "bad request";

    // shadowsocks
    row("ss aes-128-gcm",
        R"({name: ss, type: ss, server: 127.0.0.1, port: $PORT, cipher: aes-128-gcm, password: "p@ss:word;1"})",
        R"({"type": "shadowsocks", "method": "aes-128-gcm", "password": "p@ss:word;1"})");
    row("ss 2022-blake3-aes-128-gcm",
        R"({name: ss, type: ss, server: 127.0.0.1, port: $PORT, cipher: 2022-blake3-aes-128-gcm,
            password: fBQSRgzyMIdWNMumEFKOWw==})",
        R"({"type": "shadowsocks", "method": "2022-blake3-aes-128-gcm", "password": "fBQSRgzyMIdWNMumEFKOWw=="})",
        ss2022Race);
    row("ss 2022-blake3-chacha20-poly1305",
        R"({name: ss, type: ss, server: 127.0.0.1, port: $PORT, cipher: 2022-blake3-chacha20-poly1305,
            password: /z15wzPDelg9JnBwuO3C3GgROQkLI1Mwda3XrIZThI4=})",
        R"({"type": "shadowsocks", "method": "2022-blake3-chacha20-poly1305",
            "password": "/z15wzPDelg9JnBwuO3C3GgROQkLI1Mwda3XrIZThI4="})",
        ss2022Race);

    // vmess
    row("vmess tcp",
        R"({name: vmess, type: vmess, server: 127.0.0.1, port: $PORT, uuid: $UUID, alterId: 0, cipher: auto})",
        R"({"type": "vmess", "users": [{"uuid": "$UUID", "alterId": 0}]})");
    row("vmess ws",
        R"({name: vmess, type: vmess, server: 127.0.0.1, port: $PORT, uuid: $UUID, alterId: 0, cipher: none,
            network: ws, ws-opts: {path: /ray, headers: {Host: cdn.ardo.test}}})",
        R"({"type": "vmess", "users": [{"uuid": "$UUID"}], "transport": {"type": "ws", "path": "/ray"}})");
    row("vmess ws tls",
        R"({name: vmess, type: vmess, server: 127.0.0.1, port: $PORT, uuid: $UUID, alterId: 0,
            cipher: aes-128-gcm, tls: true, servername: ardo.test, skip-cert-verify: true,
            network: ws, ws-opts: {path: /ray}})",
        R"({"type": "vmess", "users": [{"uuid": "$UUID"}], "tls": $TLS,
            "transport": {"type": "ws", "path": "/ray"}})");
    row("vmess http upgrade",
        R"({name: vmess, type: vmess, server: 127.0.0.1, port: $PORT, uuid: $UUID, alterId: 0, cipher: auto,
            network: ws, ws-opts: {path: /up, host: ardo.test, v2ray-http-upgrade: true}})",
        R"({"type": "vmess", "users": [{"uuid": "$UUID"}],
            "transport": {"type": "httpupgrade", "path": "/up", "host": "ardo.test"}})",
        upgradeRace);
    row("vmess grpc tls",
        R"({name: vmess, type: vmess, server: 127.0.0.1, port: $PORT, uuid: $UUID, alterId: 0, cipher: auto,
            tls: true, servername: ardo.test, skip-cert-verify: true,
            network: grpc, grpc-opts: {grpc-service-name: vmess-grpc}})",
        R"({"type": "vmess", "users": [{"uuid": "$UUID"}], "tls": $TLS,
            "transport": {"type": "grpc", "service_name": "vmess-grpc"}})");

    // vless: plain unless the entry asks for TLS (these three failed while every VLESS
    // node was given TLS)
    row("vless tcp", R"({name: vless, type: vless, server: 127.0.0.1, port: $PORT, uuid: $UUID})",
        R"({"type": "vless", "users": [{"uuid": "$UUID"}]})");
    row("vless ws",
        R"({name: vless, type: vless, server: 127.0.0.1, port: $PORT, uuid: $UUID, tls: false,
            network: ws, ws-opts: {path: /vless, headers: {Host: ardo.test}}})",
        R"({"type": "vless", "users": [{"uuid": "$UUID"}], "transport": {"type": "ws", "path": "/vless"}})");
    row("vless grpc",
        R"({name: vless, type: vless, server: 127.0.0.1, port: $PORT, uuid: $UUID,
            network: grpc, grpc-opts: {grpc-service-name: grpc}})",
        R"({"type": "vless", "users": [{"uuid": "$UUID"}], "transport": {"type": "grpc", "service_name": "grpc"}})");
    row("vless tcp tls",
        R"({name: vless, type: vless, server: 127.0.0.1, port: $PORT, uuid: $UUID, tls: true,
            servername: ardo.test, skip-cert-verify: true})",
        R"({"type": "vless", "users": [{"uuid": "$UUID"}], "tls": $TLS})");
    row("vless ws tls",
        R"({name: vless, type: vless, server: 127.0.0.1, port: $PORT, uuid: $UUID, tls: true,
            servername: ardo.test, skip-cert-verify: true,
            network: ws, ws-opts: {path: /vless, headers: {Host: ardo.test}}})",
        R"({"type": "vless", "users": [{"uuid": "$UUID"}], "tls": $TLS,
            "transport": {"type": "ws", "path": "/vless"}})");
    row("vless grpc tls",
        R"({name: vless, type: vless, server: 127.0.0.1, port: $PORT, uuid: $UUID, tls: true,
            servername: ardo.test, skip-cert-verify: true, network: grpc, grpc-opts: {grpc-service-name: grpc}})",
        R"({"type": "vless", "users": [{"uuid": "$UUID"}], "tls": $TLS,
            "transport": {"type": "grpc", "service_name": "grpc"}})");

    // trojan
    row("trojan tls",
        R"({name: trojan, type: trojan, server: 127.0.0.1, port: $PORT, password: trojan-password,
            sni: ardo.test, alpn: [h2, http/1.1], skip-cert-verify: true})",
        R"({"type": "trojan", "users": [{"password": "trojan-password"}], "tls": $TLS})");
    row("trojan ws",
        R"({name: trojan, type: trojan, server: 127.0.0.1, port: $PORT, password: 8888, sni: ardo.test,
            skip-cert-verify: true, network: ws, ws-opts: {path: /trojan, headers: {Host: ardo.test}}})",
        R"({"type": "trojan", "users": [{"password": "8888"}], "tls": $TLS,
            "transport": {"type": "ws", "path": "/trojan"}})");
    row("trojan grpc",
        R"({name: trojan, type: trojan, server: 127.0.0.1, port: $PORT, password: trojan-password,
            sni: ardo.test, skip-cert-verify: true, network: grpc, grpc-opts: {grpc-service-name: trojan-grpc}})",
        R"({"type": "trojan", "users": [{"password": "trojan-password"}], "tls": $TLS,
            "transport": {"type": "grpc", "service_name": "trojan-grpc"}})");

    // QUIC-based
    row("hysteria2",
        R"({name: hy2, type: hysteria2, server: 127.0.0.1, port: $PORT, password: hy2-password,
            sni: ardo.test, skip-cert-verify: true})",
        R"({"type": "hysteria2", "users": [{"password": "hy2-password"}], "tls": $TLS})");
    row("hysteria2 salamander",
        R"({name: hy2, type: hysteria2, server: 127.0.0.1, port: $PORT, password: hy2-password,
            obfs: salamander, obfs-password: obfs-secret, up: "50 Mbps", down: 300,
            sni: ardo.test, skip-cert-verify: true})",
        R"({"type": "hysteria2", "users": [{"password": "hy2-password"}], "tls": $TLS,
            "obfs": {"type": "salamander", "password": "obfs-secret"}})");
    row("hysteria",
        R"({name: hy, type: hysteria, server: 127.0.0.1, port: $PORT, auth-str: hysteria-auth,
            up: "30 Mbps", down: "200 Mbps", sni: ardo.test, skip-cert-verify: true})",
        R"({"type": "hysteria", "users": [{"auth_str": "hysteria-auth"}], "up_mbps": 100, "down_mbps": 100,
            "tls": $TLS})");
    row("tuic v5",
        R"({name: tuic, type: tuic, server: 127.0.0.1, port: $PORT, uuid: $UUID, password: tuic-password,
            sni: ardo.test, skip-cert-verify: true})",
        R"({"type": "tuic", "users": [{"uuid": "$UUID", "password": "tuic-password"}], "tls": $TLS})");

    // plain proxies
    row("socks5 auth",
        R"({name: socks, type: socks5, server: 127.0.0.1, port: $PORT, username: user, password: "1234"})",
        R"({"type": "socks", "users": [{"username": "user", "password": "1234"}]})");
    row("http auth",
        R"({name: http, type: http, server: 127.0.0.1, port: $PORT, username: user, password: secret})",
        R"({"type": "http", "users": [{"username": "user", "password": "secret"}]})");
    row("http tls auth",
        R"({name: http, type: http, server: 127.0.0.1, port: $PORT, username: user, password: secret,
            tls: true, sni: ardo.test, skip-cert-verify: true})",
        R"({"type": "http", "users": [{"username": "user", "password": "secret"}], "tls": $TLS})");
}

void ProtocolTrafficTest::nodeCarriesTraffic() {
    QFETCH(QByteArray, clash);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, coreRace);
    const int serverPort = freshPort({m_web.port()});
    const int mixedPort = freshPort({m_web.port(), serverPort});
    QVERIFY(serverPort != 0 && mixedPort != 0);
    const QHash<QByteArray, QByteArray> ports = {{"$PORT", QByteArray::number(serverPort)}};

    ojson inbound = ojson::parse(fill(server, ports).toStdString());
    inbound["tag"] = "node-in";
    inbound["listen"] = "127.0.0.1";
    inbound["listen_port"] = serverPort;
    m_server = std::make_unique<Core>(ojson{{"log", {{"level", "info"}}},
                                            {"inbounds", {inbound}},
                                            {"outbounds", {{{"type", "direct"}, {"tag", "direct"}}}}});
    QVERIFY(m_server->waitStarted());

    ProfileRes converted;
    try {
        converted = tryParseOutbound("proxies:\n  - " + fill(clash, ports) + "\n");
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(converted.profileType, ProfileType::clash);
    QCOMPARE(int(converted.outbounds.size()), 1);
    m_node = converted.outbounds[0];

    // Not the app's template: it sends loopback straight out, past the node.
    m_client = std::make_unique<Core>(ojson{
        {"log", {{"level", "info"}}},
        {"inbounds",
         {{{"type", "mixed"}, {"tag", "mixed-in"}, {"listen", "127.0.0.1"}, {"listen_port", mixedPort}}}},
        {"outbounds", {m_node, {{"type", "direct"}, {"tag", "direct"}}}},
        {"route", {{"final", m_node["tag"]}}}});
    QVERIFY(m_client->waitStarted());

    const QByteArray target = "127.0.0.1:" + QByteArray::number(m_web.port());
    bool ok = false;
    const QString url = QString::fromLatin1("http://" + target + "/hello");
    QByteArray body = fetchThrough(mixedPort, url, &ok);
    // Under load the row's race can strike a few times running; a faulty node fails
    // every request, race or not.
    for (int attempt = 1; !ok && !coreRace.isEmpty() && attempt < 5; ++attempt) {
        const auto raced = [&] {
            return m_client->log().count(coreRace) + m_server->log().count(coreRace) >= attempt;
        };
        if (!QTest::qWaitFor(raced, 2000))
            break;
        body = fetchThrough(mixedPort, url, &ok);
    }
    QVERIFY2(ok, body.constData());
    QCOMPARE(body, QByteArray("hello through the node"));
    // The server itself reached the web server: the request passed the node.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->log().contains("inbound connection to " + target), 5000);
}

// A failed row shows what the node was and what both cores said; both cores end here.
void ProtocolTrafficTest::cleanup() {
    if (QTest::currentTestFailed()) {
        qWarning().noquote() << "outbound:" << QString::fromStdString(m_node.dump(2));
        if (m_client)
            qWarning().noquote() << "client core:\n" + QString::fromUtf8(m_client->log());
        if (m_server)
            qWarning().noquote() << "server core:\n" + QString::fromUtf8(m_server->log());
    }
    m_client.reset();
    m_server.reset();
    m_node = ojson();
}

QTEST_GUILESS_MAIN(ProtocolTrafficTest)
#include "test_protocol_traffic.moc"
