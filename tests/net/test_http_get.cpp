// httpGet and its two attempts against real servers and proxies on loopback.
#include "base/blocking_wait.h"
#include "base/constants.h"
#include "net/http_get.h"
#include "support/local_server.h"
#include "support/scoped_env.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QtTest>

#include <deque>

using namespace ardo;
using namespace ardo::test;
using namespace std::chrono_literals;

namespace {

const HttpHeaders kHeaders{{QStringLiteral("User-Agent"), QStringLiteral("ua-test")},
                           {QStringLiteral("VPN-Language"), QStringLiteral("en_US")}};

// Runs httpGet and returns the error it threw; fails the test when it succeeded.
std::optional<HttpError> getError(const QUrl &url) {
    try {
        blockingWait(httpGet(url, kHeaders));
    } catch (const HttpError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TestHttpGet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        setHttpAttemptTimeout(5000ms);
        setDirectPort(std::nullopt);
        setDirectInboundInUse(true); // as while the core runs
    }

    // With the core stopped nothing listens on the direct port: the request goes
    // straight to the server, in one direct round trip.
    void directWhenCoreStopped() {
        LocalServer server;
        server.respond = [](const SeenRequest &) {
            return httpResponse(200, {{"X-Test", "yes"}}, "direct body");
        };
        setDirectPort(closedPort());
        QElapsedTimer clock;
        clock.start();
        const HttpResponse r = blockingWait(httpGet(server.url(QStringLiteral("/sub?token=t")), kHeaders));
        QVERIFY2(clock.elapsed() < 2000, "a refused first attempt costs no waiting");
        QCOMPARE(r.statusCode, 200);
        QCOMPARE(r.body, QByteArray("direct body"));
        QCOMPARE(r.header("x-test"), std::optional<QByteArray>("yes"));
        QCOMPARE(server.seen().size(), 1);
        const SeenRequest &seen = server.seen().first();
        QCOMPARE(seen.target, QByteArray("/sub?token=t"));
        QCOMPARE(seen.header("User-Agent"), QByteArray("ua-test"));
        QCOMPARE(seen.header("VPN-Language"), QByteArray("en_US"));
        QVERIFY(!seen.hasHeader("Proxy-Connection"));
    }

    // With the core running, the request leaves through its direct inbound.
    void throughDirectInbound() {
        LocalServer server;
        server.respond = [](const SeenRequest &) { return httpResponse(200, {}, "via inbound"); };
        LocalServer inbound(LocalServer::Mode::Forward);
        setDirectPort(inbound.port());
        const HttpResponse r = blockingWait(httpGet(server.url(QStringLiteral("/sub")), kHeaders));
        QCOMPARE(r.body, QByteArray("via inbound"));
        QCOMPARE(inbound.seen().size(), 1);
        QCOMPARE(inbound.seen().first().target, server.url(QStringLiteral("/sub")).toEncoded());
        QCOMPARE(inbound.seen().first().header("User-Agent"), QByteArray("ua-test"));
        QCOMPARE(server.seen().size(), 1);
    }

    // Any completed answer through the inbound is final: no direct attempt follows.
    void statusThroughInboundIsFinal_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("404") << 404 << QByteArray();
        QTest::newRow("500") << 500 << QByteArray();
        QTest::newRow("503") << 503 << QByteArray();
        QTest::newRow("401") << 401 << QByteArray();
        QTest::newRow("302 without location") << 302 << QByteArray();
        QTest::newRow("302 to a local file, not followed") << 302 << QByteArray("file:///etc/passwd");
    }
    void statusThroughInboundIsFinal() {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        LocalServer server;
        server.respond = [status, location](const SeenRequest &) {
            QList<QPair<QByteArray, QByteArray>> headers;
            if (!location.isEmpty())
                headers.append({"Location", location});
            return httpResponse(status, headers, "answer");
        };
        LocalServer inbound(LocalServer::Mode::Forward);
        setDirectPort(inbound.port());
        const HttpResponse r = blockingWait(httpGet(server.url(), kHeaders));
        QCOMPARE(r.statusCode, status);
        if (status < 300 || status >= 400)
            QCOMPARE(r.body, QByteArray("answer")); // the stack drops redirect bodies
        // One request in all: the direct attempt would have reached the server again.
        QCOMPARE(server.seen().size(), 1);
        QCOMPARE(inbound.seen().size(), 1);
    }

    // An inbound that accepts but never answers costs the full five seconds, then
    // the direct attempt succeeds.
    void silentInboundFallsBackAfterFiveSeconds() {
        LocalServer server;
        LocalServer inbound(LocalServer::Mode::Hold);
        setDirectPort(inbound.port());
        QElapsedTimer clock;
        clock.start();
        const HttpResponse r = blockingWait(httpGet(server.url(), kHeaders));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(r.body, QByteArray("ok"));
        QCOMPARE(inbound.seen().size(), 1);
        QCOMPARE(server.seen().size(), 1);
        // The stack's transfer timeout is a coarse timer, which may fire up to 5 % early.
        QVERIFY2(elapsed >= 4700 && elapsed < 9000, qPrintable(QString::number(elapsed)));
    }

    // Both attempts fail: the direct attempt's error is the result.
    void failures_data() {
        QTest::addColumn<int>("inboundMode"); // -1: nothing listens
        QTest::addColumn<int>("serverMode");  // -1: nothing listens
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<int>("code");
        QTest::newRow("refused, refused") << -1 << -1 << false << int(QNetworkReply::ConnectionRefusedError);
        QTest::newRow("refused, silent")
            << -1 << int(LocalServer::Mode::Hold) << true << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("silent, silent") << int(LocalServer::Mode::Hold) << int(LocalServer::Mode::Hold)
                                        << true << int(QNetworkReply::OperationCanceledError);
        // Data keeps flowing, so only the limit on the whole exchange ends it.
        QTest::newRow("refused, endless drip")
            << -1 << int(LocalServer::Mode::Drip) << true << int(QNetworkReply::OperationCanceledError);
    }
    void failures() {
        QFETCH(int, inboundMode);
        QFETCH(int, serverMode);
        QFETCH(bool, timedOut);
        QFETCH(int, code);
        setHttpAttemptTimeout(400ms);
        std::unique_ptr<LocalServer> inbound, server;
        if (inboundMode >= 0)
            inbound = std::make_unique<LocalServer>(LocalServer::Mode(inboundMode));
        if (serverMode >= 0)
            server = std::make_unique<LocalServer>(LocalServer::Mode(serverMode));
        setDirectPort(inbound ? inbound->port() : closedPort());
        const QUrl url =
            server ? server->url() : QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
        QElapsedTimer clock;
        clock.start();
        const auto error = getError(url);
        QVERIFY(error);
        QCOMPARE(error->timedOut(), timedOut);
        QCOMPARE(int(error->code()), code);
        QVERIFY(!error->message().contains(QStringLiteral("127.0.0.1")));
        QVERIFY2(clock.elapsed() < 3000, "each attempt ends at its limit");
        if (server)
            QCOMPARE(server->seen().size(), 1);
    }

    // Each kind of body has its cap, checked while reading: an announced length over it
    // fails before the body, an endless body fails as soon as the cap is passed (long
    // before the time limit, with the server's output bounded), and a body of exactly
    // the cap passes. A body over the cap through the inbound is final, not retried.
    void bodyCaps_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QByteArray>("answer"); // "flood", "announced", "exact", "over"
        QTest::addColumn<bool>("viaInbound");
        QTest::addColumn<bool>("fails");
        const int sub = int(BodyKind::subscription), page = int(BodyKind::bootstrapPage),
                  archive = int(BodyKind::bootstrapArchive), general = int(BodyKind::general);
        QTest::newRow("subscription, endless")
            << sub << QByteArray("ARDO_SUBSCRIPTION_MAX_BODY") << QByteArray("flood") << false << true;
        QTest::newRow("subscription, endless via inbound")
            << sub << QByteArray("ARDO_SUBSCRIPTION_MAX_BODY") << QByteArray("flood") << true << true;
        QTest::newRow("subscription, announced")
            << sub << QByteArray("ARDO_SUBSCRIPTION_MAX_BODY") << QByteArray("announced") << false << true;
        QTest::newRow("subscription, exactly the cap")
            << sub << QByteArray("ARDO_SUBSCRIPTION_MAX_BODY") << QByteArray("exact") << false << false;
        QTest::newRow("subscription, one byte over")
            << sub << QByteArray("ARDO_SUBSCRIPTION_MAX_BODY") << QByteArray("over") << false << true;
        QTest::newRow("page, endless")
            << page << QByteArray("ARDO_BOOTSTRAP_MAX_PAGE") << QByteArray("flood") << false << true;
        QTest::newRow("archive, endless")
            << archive << QByteArray("ARDO_BOOTSTRAP_MAX_ARCHIVE") << QByteArray("flood") << false << true;
        QTest::newRow("backend answer, announced")
            << general << QByteArray("ARDO_HTTP_MAX_BODY") << QByteArray("announced") << false << true;
    }
    void bodyCaps() {
        QFETCH(int, kind);
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, answer);
        QFETCH(bool, viaInbound);
        QFETCH(bool, fails);
        constexpr qint64 cap = 256 * 1024;
        const ScopedEnv limit(setting.constData(), QByteArray::number(cap));
        QCOMPARE(bodyLimit(BodyKind(kind)), cap);
        // Long enough that only the cap can end an endless answer in time.
        setHttpAttemptTimeout(20s);
        LocalServer server(answer == "flood" ? LocalServer::Mode::Flood : LocalServer::Mode::Respond);
        server.respond = [answer](const SeenRequest &) {
            if (answer == "announced") // the length alone gives it away
                return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\nxx");
            return httpResponse(200, {}, QByteArray(cap + (answer == "over" ? 1 : 0), 'b'));
        };
        std::unique_ptr<LocalServer> inbound;
        if (viaInbound)
            inbound = std::make_unique<LocalServer>(LocalServer::Mode::Forward);
        setDirectPort(inbound ? inbound->port() : closedPort());

        QElapsedTimer clock;
        clock.start();
        std::optional<QString> error;
        qint64 size = -1;
        try {
            size = blockingWait(httpGet(server.url(QStringLiteral("/big")), kHeaders, BodyKind(kind)))
                       .body.size();
        } catch (const HttpBodyTooLarge &e) {
            error = e.message();
            QCOMPARE(e.limit(), cap);
        }
        QCOMPARE(bool(error), fails);
        if (!fails)
            QCOMPARE(size, cap);
        QVERIFY2(clock.elapsed() < 10000, "the cap ends the exchange, not the time limit");
        QCOMPARE(server.seen().size(), 1);
        // What the server managed to write is bounded by the cap plus what the
        // sockets and the client's buffers hold.
        QVERIFY2(server.flooded() < cap + 64 * 1024 * 1024, qPrintable(QString::number(server.flooded())));
    }

    // https is tunnelled through the inbound with CONNECT.
    void httpsUsesConnect() {
        LocalServer inbound(LocalServer::Mode::Forward);
        setDirectPort(inbound.port());
        const quint16 port = closedPort();
        const auto error = getError(QUrl(QStringLiteral("https://127.0.0.1:%1/sub").arg(port)));
        QVERIFY(error);
        QVERIFY(!inbound.seen().isEmpty()); // the stack may retry the tunnel
        for (const SeenRequest &seen : inbound.seen()) {
            QCOMPARE(seen.method, QByteArray("CONNECT"));
            QCOMPARE(seen.target, QStringLiteral("127.0.0.1:%1").arg(port).toLatin1());
        }
    }

    // Neither proxy environment variables nor application or system proxies are
    // followed: every request names its own proxy.
    void environmentProxyIgnored() {
        LocalServer server;
        LocalServer trap(LocalServer::Mode::Forward);
        const QByteArray trapUrl = "http://127.0.0.1:" + QByteArray::number(trap.port());
        std::deque<ScopedEnv> proxyVariables; // a deque never moves what it holds
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy"})
            proxyVariables.emplace_back(name, trapUrl);
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", trap.port()));
        auto restore = qScopeGuard([] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QNetworkProxyFactory::setUseSystemConfiguration(false);
        });

        setDirectPort(closedPort());
        const HttpResponse r = blockingWait(httpGet(server.url(), kHeaders));
        QCOMPARE(r.body, QByteArray("ok"));
        QCOMPARE(server.seen().size(), 1);
        QCOMPARE(trap.connections(), 0);

        setDirectPort(std::nullopt); // port unknown yet: straight to the server
        blockingWait(httpGet(server.url(), kHeaders));
        QCOMPARE(server.seen().size(), 2);
        QCOMPARE(trap.connections(), 0);
    }

    // Only web addresses are fetched; nothing local is read.
    void otherSchemesRefused_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
        QTest::newRow("qrc") << QStringLiteral("qrc:/ArdoVPN/assets/tray_icon.png");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/");
        QTest::newRow("empty") << QString();
        QTest::newRow("not an address") << QStringLiteral("::::");
    }
    void otherSchemesRefused() {
        QFETCH(QString, address);
        LocalServer inbound(LocalServer::Mode::Forward);
        setDirectPort(inbound.port());
        const auto error = getError(QUrl(address));
        QVERIFY(error);
        QCOMPARE(error->code(), QNetworkReply::ProtocolUnknownError);
        QCOMPARE(inbound.connections(), 0);
    }

    void fetchWithProxyNeedsHostAndPort_data() {
        QTest::addColumn<QString>("proxy");
        QTest::newRow("no port") << QStringLiteral("127.0.0.1");
        QTest::newRow("port 0") << QStringLiteral("127.0.0.1:0");
        QTest::newRow("port too large") << QStringLiteral("127.0.0.1:70000");
        QTest::newRow("no host") << QStringLiteral(":8080");
        QTest::newRow("words") << QStringLiteral("proxy:port");
    }
    void fetchWithProxyNeedsHostAndPort() {
        QFETCH(QString, proxy);
        LocalServer server;
        try {
            blockingWait(fetchWithProxy(server.url(), {}, proxy));
            QFAIL("a malformed proxy was accepted");
        } catch (const HttpError &e) {
            QCOMPARE(e.code(), QNetworkReply::ProxyNotFoundError);
        }
        QCOMPARE(server.connections(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpGet)
#include "test_http_get.moc"
