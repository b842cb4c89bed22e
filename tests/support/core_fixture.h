// Real pieces around the real core for tests: the rule sets the configuration
// template downloads, served from 127.0.0.1; a shadowsocks proxy server (the core
// itself) on 127.0.0.1 that records where it connected; and the environment that
// points every endpoint setting at loopback, so that no test traffic leaves.
#pragma once

#include "support/netns_host.h"
#include "support/tiny_http_server.h"

#include "base/utils.h"
#include "profiles/template.h"
#include "settings/core_path.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace ardo::test {

// A GET through the mixed inbound; the body, or empty on failure.
inline QByteArray fetchThroughMixed(const QString &url) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), kMixedInboundPort));
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(15000))
        return {};
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

// Writes a configuration as config.json in dir, for the core to read; its path.
inline QString writeCoreConfig(const nlohmann::ordered_json &config, const QString &dir) {
    const QString path = dir + QStringLiteral("/config.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the configuration");
    f.write(QByteArray::fromStdString(config.dump(2)));
    return path;
}

// Compiles a rule set source with the core and returns the binary, empty on failure.
inline QByteArray compileRuleSet(const QTemporaryDir &dir, const QString &name, const QByteArray &source) {
    const QString in = dir.filePath(name + QStringLiteral(".json"));
    const QString out = dir.filePath(name + QStringLiteral(".srs"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(source);
    file.close();
    if (runCommand(settings::corePath(), {"rule-set", "compile", in, "-o", out}) != 0)
        return {};
    QFile compiled(out);
    return compiled.open(QIODevice::ReadOnly) ? compiled.readAll() : QByteArray();
}

// Serves the template's two remote rule sets (tiny ones that match nothing the tests
// use) and sets ARDO_RULE_SET_CDN to this server.
class RuleSetServer {
public:
    RuleSetServer() {
        const QByteArray geoip =
            compileRuleSet(m_dir, "geoip-cn", R"({"version":1,"rules":[{"ip_cidr":["192.0.2.0/24"]}]})");
        const QByteArray geosite = compileRuleSet(
            m_dir, "geosite-private", R"({"version":1,"rules":[{"domain_suffix":["home.arpa"]}]})");
        m_ok = !geoip.isEmpty() && !geosite.isEmpty();
        m_http.serve("/gh/SagerNet/sing-geoip@rule-set/geoip-cn.srs", {200, geoip});
        m_http.serve("/gh/SagerNet/sing-geosite@rule-set/geosite-private.srs", {200, geosite});
        qputenv("ARDO_RULE_SET_CDN", m_http.base());
    }
    bool ok() const { return m_ok; }
    int downloads() const { return int(m_http.requests().size()); }

private:
    QTemporaryDir m_dir;
    TinyHttpServer m_http;
    bool m_ok = false;
};

// Points the endpoint settings that the template fills in, and the service's bootstrap
// pages and IP lookups that start-up reaches for, at closed loopback ports. Tests that
// serve one of them set it again afterwards.
inline void keepEndpointsOnLoopback() {
    qputenv("ARDO_DNS_REMOTE_URL", "https://127.0.0.1:9/dns-query");
    qputenv("ARDO_DNS_LOCAL_URL", "https://127.0.0.1:9/dns-query");
    qputenv("ARDO_DNS_RESOLVER_URL", "udp://127.0.0.1:9");
    qputenv("ARDO_URL_TEST_URL", "http://127.0.0.1:9/generate_204");
    qputenv("ARDO_BOOTSTRAP_INDEX_URLS", "http://127.0.0.1:9/simple/none/");
    qputenv("ARDO_IP_LOOKUP_PRIMARY", "http://127.0.0.1:9");
    qputenv("ARDO_IP_LOOKUP_FALLBACK", "http://127.0.0.1:9");
}

// The core as a shadowsocks server, on 127.0.0.1 unless told otherwise; its log
// tells where it connected. A server given a DNS server (udp://ADDRESS) resolves the
// names its clients ask for there, not with the machine's resolver.
class ShadowsocksServer {
public:
    explicit ShadowsocksServer(const QString &listen = QStringLiteral("127.0.0.1"),
                               const QString &dnsServer = QString())
        : m_listen(listen.toStdString()) {
        m_port = getUnusedPort();
        nlohmann::ordered_json config = {
            {"log", {{"level", "info"}}},
            {"inbounds",
             {{{"type", "shadowsocks"},
               {"tag", "ss-in"},
               {"listen", m_listen},
               {"listen_port", m_port},
               {"method", kMethod},
               {"password", kPassword}}}},
            {"outbounds", {{{"type", "direct"}, {"tag", "direct"}}}},
        };
        if (!dnsServer.isEmpty())
            config["dns"] = {{"servers", {{{"tag", "own"}, {"address", dnsServer.toStdString()}}}}};
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        dieWithParent(m_process);
        m_process.start(settings::corePath(), {"run", "-c", "stdin", "--disable-color"});
        m_process.write(QByteArray::fromStdString(config.dump()));
        m_process.closeWriteChannel();
        m_ok = QTest::qWaitFor([this] { return log().contains("tcp server started"); }, 15000);
    }
    ~ShadowsocksServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ok() const { return m_ok; }
    QByteArray log() {
        m_log += m_process.readAll();
        return m_log;
    }
    // Connections the server opened to host:port on behalf of a client.
    int connectionsTo(const QString &hostPort) {
        return int(log().count(("inbound connection to " + hostPort).toUtf8()));
    }
    // The client outbound that uses this server.
    nlohmann::ordered_json outbound(const std::string &tag = "node-1") const {
        return {{"type", "shadowsocks"}, {"tag", tag},        {"server", m_listen},
                {"server_port", m_port}, {"method", kMethod}, {"password", kPassword}};
    }

    static constexpr const char *kMethod = "aes-128-gcm";
    static constexpr const char *kPassword = "ardo-test-only";

private:
    std::string m_listen;
    QProcess m_process;
    QByteArray m_log;
    int m_port = 0;
    bool m_ok = false;
};

} // namespace ardo::test
