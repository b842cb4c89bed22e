// Names through the mixed inbound: requests by host name (not by address) pass the
// real core, whose DNS servers are the test's own resolvers, and the table tells where
// each name was looked up and which way the request went, per routing mode and DNS
// setting. The web host is a namespace of the test's own; "ardo.test" names it for
// both resolvers, "home.arpa" too and is in the test's private-site rule set.
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/await_task.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/dns_logger.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"

#include <QCoroTask>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

class MixedDnsEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<TestNetns> m_dnsHost;
    std::unique_ptr<DnsLogger> m_ownResolver, m_remoteResolver;
    std::unique_ptr<ShadowsocksServer> m_node;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    IPRoute m_connectedWith = IPRoute::none;
    int m_names = 0;

    QString url(const QString &name) const {
        return QStringLiteral("http://%1:%2/hello.txt").arg(name).arg(NetnsHost::kPort);
    }
    int nodeConnections(const QString &name) {
        return m_node->connectionsTo(m_world.host->hostPort()) +
               m_node->connectionsTo(name + QLatin1Char(':') + QString::number(NetnsHost::kPort));
    }

private Q_SLOTS:
    void initTestCase() {
        const QString why = m_world.prepare();
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_dnsHost = std::make_unique<TestNetns>('d', 102);
        QVERIFY2(m_dnsHost->ok(), qPrintable(m_dnsHost->error()));
        const QStringList names{"ardo.test=" + m_world.host->address(),
                                "home.arpa=" + m_world.host->address()};
        // The machine's own resolver, and the remote one that only the node asks.
        m_ownResolver = std::make_unique<DnsLogger>(m_world.host->netns(), names);
        m_remoteResolver = std::make_unique<DnsLogger>(*m_dnsHost, names);
        QVERIFY2(m_ownResolver->ready(), m_ownResolver->log().constData());
        QVERIFY2(m_remoteResolver->ready(), m_remoteResolver->log().constData());
        qputenv("ARDO_DNS_REMOTE_URL", m_remoteResolver->url().toUtf8());
        qputenv("ARDO_DNS_LOCAL_URL", m_ownResolver->url().toUtf8());
        qputenv("ARDO_DNS_RESOLVER_URL", m_ownResolver->url().toUtf8());

        m_node = std::make_unique<ShadowsocksServer>(QStringLiteral("127.0.0.1"), m_remoteResolver->url());
        QVERIFY2(m_node->ok(), m_node->log().constData());
        m_subscriptions = std::make_unique<TinyHttpServer>();
        m_subscriptions->serve("/sub",
                               {200, subscriptionOf({m_node->outbound("node-1")}), "application/json"});

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        const QString started = startAgreedStore(*m_store);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString id = addDownloadedProfile(
            *m_store, QString::fromLatin1(m_subscriptions->base() + "/sub"), QStringLiteral("dns"));
        QVERIFY(!id.isEmpty());
        m_store->setUsingProfileId(id);
    }

    void cleanupTestCase() {
        if (m_store)
            QCoro::waitFor(m_store->quit());
        m_store.reset();
    }

    void namesResolveWhereTheSettingsSay_data() {
        QTest::addColumn<int>("dnsIndex");  // IPRoute
        QTest::addColumn<int>("modeIndex"); // ClashModeType
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("viaNode");
        QTest::addColumn<bool>("ownResolverAsked");
        const int remote = int(IPRoute::remoteDNS), local = int(IPRoute::localDNS);
        const int rules = int(ClashModeType::rules), global = int(ClashModeType::proxy),
                  direct = int(ClashModeType::direct);
        // Rows with the same DNS setting share one connection.
        QTest::newRow("remote DNS, rules: the node resolves, nothing leaks")
            << remote << rules << "ardo.test" << true << false;
        QTest::newRow("remote DNS, global: the node resolves, nothing leaks")
            << remote << global << "ardo.test" << true << false;
        QTest::newRow("remote DNS, direct: the core's own resolver")
            << remote << direct << "ardo.test" << false << true;
        QTest::newRow("remote DNS, rules: a private-site name goes direct, own resolver")
            << remote << rules << "home.arpa" << false << true;
        // "Use Local DNS (May Leak)" asks the own resolver first, by design.
        QTest::newRow("local DNS, rules: asked locally first, then through the node")
            << local << rules << "ardo.test" << true << true;
        QTest::newRow("local DNS, direct: the core's own resolver")
            << local << direct << "ardo.test" << false << true;
    }

    void namesResolveWhereTheSettingsSay() {
        QFETCH(int, dnsIndex);
        QFETCH(int, modeIndex);
        const auto dns = static_cast<IPRoute>(dnsIndex);
        const auto mode = static_cast<ClashModeType>(modeIndex);
        QFETCH(QString, suffix);
        QFETCH(bool, viaNode);
        QFETCH(bool, ownResolverAsked);
        if (m_connectedWith != dns) {
            // The DNS setting is part of the configuration: it takes a new start.
            m_store->setIpRoute(dns);
            const auto r = waitOutcome(m_store->enable());
            QVERIFY2(r.value && !r.value->isFailure(), qPrintable(NoticeService::instance()->text()));
            QCOMPARE(m_store->coreStatus(), CoreStatus::running);
            m_connectedWith = dns;
        }
        QCoro::waitFor(m_store->changeRouteMode(mode));
        QCOMPARE(m_store->routeType(), mode);

        // A name no cache has seen.
        const QString name = QStringLiteral("n%1.%2").arg(++m_names).arg(suffix);
        const int through = nodeConnections(name);
        const int served = m_world.host->requestCount();
        QCOMPARE(fetchThroughMixed(url(name)), NetnsHost::kBody);
        QTRY_VERIFY(m_world.host->requestCount() > served);
        QTRY_COMPARE(nodeConnections(name) > through, viaNode);
        QCOMPARE(m_ownResolver->queriesFor(name) > 0, ownResolverAsked);
        // A proxied name is always known to the remote side; a direct one never reaches it.
        QCOMPARE(m_remoteResolver->queriesFor(name) > 0, viaNode);
    }
};

QTEST_GUILESS_MAIN(MixedDnsEndToEndTest)
#include "test_mixed_dns_e2e.moc"
