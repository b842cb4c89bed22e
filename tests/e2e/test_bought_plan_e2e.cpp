// A plan bought from the service becomes a subscription that connects through the real
// core; the free plan is chosen and paid for in the shop of the real window. The bootstrap data comes from a
// real package index on loopback, the order check and the payment page from a local backend that marks an
// order paid once its page was visited with that order's number, and the plan's nodes are real proxy servers
// that carry traffic to a web server in the test's own network namespace.
#include "base/constants.h"
#include "linux/tunnel_connection.h"
#include "net/http_get.h"
#include "platform/url_opener.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/await_task.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/main_window.h"
#include "support/service_servers.h"
#include "support/temp_state.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace ardo;
using namespace ardo::test;
using namespace std::chrono_literals;

class BoughtPlanEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<ShadowsocksServer> m_freeProxy, m_paidProxy;
    NetnsHost *m_host = nullptr;
    TinyHttpServer m_backend;
    std::unique_ptr<PackageIndex> m_index;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    MainWindow m_main;

    // The backend's books: order number → plan, for the orders that were paid.
    QHash<QString, QString> m_paidOrders;
    QList<QUrl> m_opened;
    QPointer<ProfileItem> m_free, m_bought;

    TinyHttpServer::Response answer(const TinyHttpServer::Request &r) {
        const QUrl url(QString::fromUtf8(r.path));
        if (url.path() == QLatin1String("/api")) {
            if (queryValue(url, "method") != QLatin1String("check-order") ||
                queryValue(url, "key") != QLatin1String("k1"))
                return {200, "{\"error\":\"bad request\"}", "application/json"};
            const QString order = queryValue(url, "order_id");
            if (m_paidOrders.value(order) != queryValue(url, "plan_id"))
                return {200, "{\"is_pay\":false}", "application/json"};
            const std::string address = m_backend.base().toStdString() + "/sub/" + order.toStdString();
            return {200, QByteArray::fromStdString(ojson{{"is_pay", true}, {"profile", address}}.dump()),
                    "application/json"};
        }
        if (url.path().startsWith(QLatin1String("/sub/"))) {
            const QString plan = m_paidOrders.value(url.path().mid(5));
            ojson doc = {{"outbounds", ojson::array()}};
            if (plan == QLatin1String("free.0"))
                doc["outbounds"].push_back(m_freeProxy->outbound("free-node"));
            else if (!plan.isEmpty())
                doc["outbounds"].push_back(m_paidProxy->outbound("paid-node"));
            else
                return {404, "no such order", "text/plain"};
            return {200, QByteArray::fromStdString(doc.dump()), "application/json"};
        }
        return {404, "not found", "text/plain"};
    }

    // What the user does in the browser: pays for the order the page was opened for.
    void payInBrowser(const QUrl &page) {
        QCOMPARE(page.path(), QStringLiteral("/pay"));
        QCOMPARE(queryValue(page, "from"), QStringLiteral("app"));
        m_paidOrders.insert(queryValue(page, "order_id"), queryValue(page, "plan_id"));
    }

    QPointer<ProfileItem> addPlan(const QString &plan, const QString &name) {
        ProfileFields f;
        f.pladID = plan;
        auto p = std::make_unique<ProfileItem>(QString(), name, ProfileContentType::remote, f);
        QPointer<ProfileItem> ptr = p.get();
        m_store->addProfile(std::move(p));
        return ptr;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString why = m_world.prepare();
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_host = m_world.host.get();
        setHttpAttemptTimeout(2s);
        m_freeProxy = std::make_unique<ShadowsocksServer>();
        m_paidProxy = std::make_unique<ShadowsocksServer>();
        QVERIFY2(m_freeProxy->ok() && m_paidProxy->ok(), "proxy servers did not start");

        m_backend.setHandler([this](const TinyHttpServer::Request &r) { return answer(r); });
        const std::string base = m_backend.base().toStdString();
        const ojson data = serviceData(base);
        m_index = std::make_unique<PackageIndex>(data);
        QVERIFY(m_index->ok);
        m_index->useForBootstrap();
        setUrlOpener([this](const QUrl &u) { m_opened << u; });

        // The whole start-up, the service client's included.
        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        m_store->setLanguage(QStringLiteral("en_US"));
        QCoro::waitFor(m_store->init());
        QVERIFY(m_store->isInitialized());
        QVERIFY(m_store->userAPI);
        QCOMPARE(m_store->userAPI->currentVersion, QStringLiteral("9.0.0"));
        QCOMPARE(m_store->coreStatus(), CoreStatus::stopped);
        const QString opened = m_main.open(m_store.get(), {1200, 800});
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
    }

    void cleanupTestCase() {
        if (m_store)
            QCoro::waitFor(m_store->quit());
        QVERIFY2(m_main.qmlWarnings.isEmpty(), qPrintable(m_main.qmlWarnings.join(QLatin1Char('\n'))));
    }

    // The shop in the window: the free plan chosen and paid for with real clicks. Its
    // order number is the user's id, and the order check finds it paid at once.
    void freePlanBecomesASubscription() {
        const QString user = m_store->userAPI->userId;
        QVERIFY(!user.isEmpty());
        m_paidOrders.insert(user, QStringLiteral("free.0"));
        m_store->setScreenIndex(1);
        QVERIFY(!QCoro::waitFor(m_store->userAPI->initPaymentAndPrices()).isFailure());
        m_store->setIsShopping(true);
        QTRY_VERIFY(m_main.shown("planCard0_0"));
        QCOMPARE(MainWindow::accessibleName(m_main.item("planCard0_0")), QStringLiteral("Free, 1 GB, 0"));
        QVERIFY(m_main.click("planCard0_0"));
        QTRY_VERIFY(m_main.item("planCard0_0")->property("checked").toBool());
        QVERIFY(m_main.click("payButton0"));
        QTRY_VERIFY(m_store->getProfileItemById(user));
        m_free = m_store->getProfileItemById(user);
        QVERIFY(!m_store->isShopping());
        QCOMPARE(m_free->pladID, QStringLiteral("free.0"));
        QCOMPARE(m_free->userID, user);
        QTRY_VERIFY_WITH_TIMEOUT(m_free->isPaid() && m_free->nodes.size() == 1, 10000);
        QCOMPARE(m_free->content, QString::fromLatin1(m_backend.base()) + QStringLiteral("/sub/") + user);
        QTRY_VERIFY(!m_free->isLoading());
        QVERIFY(m_opened.isEmpty()); // no payment page for a free plan
    }

    void freePlanConnects() {
        QVERIFY(m_free);
        m_store->setUsingProfileId(m_free->id());
        QSignalSpy asked(m_store->consentQuestion(), &PendingQuestion::asked);
        connect(m_store->consentQuestion(), &PendingQuestion::asked, this,
                [this] { m_store->consentQuestion()->answer(true); });
        // A fresh machine: the first connect asks for consent once and installs the
        // tunnel profile without starting; the user connects again and the core starts.
        QVERIFY(QCoro::waitFor(m_store->coreHandler->isVPNInstalled()).isFailure());
        const auto first = waitOutcome(m_store->enable());
        QVERIFY(first.value);
        QVERIFY(first.value->isFailure());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(m_store->coreStatus(), CoreStatus::stopped);
        QTRY_VERIFY(!QCoro::waitFor(m_store->coreHandler->isVPNInstalled()).isFailure());
        const auto second = waitOutcome(m_store->enable());
        QVERIFY2(second.value && !second.value->isFailure(), qPrintable(NoticeService::instance()->text()));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(m_store->coreStatus(), CoreStatus::running);
        const int before = m_freeProxy->connectionsTo(m_host->hostPort());
        QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_freeProxy->connectionsTo(m_host->hostPort()), before + 1);
    }

    // Buying while connected: the core goes direct while the page is open, the order is
    // paid in the "browser", "Payed [Refresh]" checks it, and the routing mode returns.
    void externalPaymentWhileConnected() {
        m_bought = addPlan(QStringLiteral("pro.1"), QStringLiteral("Pro"));
        PendingQuestion *confirm = m_store->userAPI->confirmQuestion();
        QStringList labels;
        int viaProxyDuringPayment = -1;
        int servedDuringPayment = -1;
        connect(confirm, &PendingQuestion::asked, this, [&, confirm] {
            QTimer::singleShot(0, confirm, [&, confirm] {
                labels = confirm->options();
                // While the page is open, traffic bypasses the proxies.
                const int via = m_freeProxy->connectionsTo(m_host->hostPort());
                const int served = m_host->requestCount();
                if (fetchThroughMixed(m_host->url()) == NetnsHost::kBody) {
                    servedDuringPayment = m_host->requestCount() - served;
                    viaProxyDuringPayment = m_freeProxy->connectionsTo(m_host->hostPort()) - via;
                }
                if (!m_opened.isEmpty())
                    payInBrowser(m_opened.last());
                confirm->answer(1);
            });
        });
        const auto r = waitOutcome(m_store->userAPI->payOrder(m_bought));
        disconnect(confirm, nullptr, this, nullptr);
        QVERIFY2(r.value && !r.value->isFailure(), qPrintable(NoticeService::instance()->text()));
        QCOMPARE(labels, (QStringList{"Don't like it [Cancel]", "Payed [Refresh]"}));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(queryValue(m_opened.first(), "order_id"), m_bought->id());
        QCOMPARE(queryValue(m_opened.first(), "plan_id"), QStringLiteral("pro.1"));
        QCOMPARE(servedDuringPayment, 1);
        QCOMPARE(viaProxyDuringPayment, 0);

        QVERIFY(m_bought->isPaid());
        QCOMPARE(m_bought->payment, QStringLiteral("Card"));
        QCOMPARE(m_bought->nodes.size(), std::size_t(1));
        QVERIFY(!m_bought->isLoading());
        // Back to rules: the free plan's node carries traffic again.
        QCOMPARE(m_store->routeType(), ClashModeType::rules);
        const int before = m_freeProxy->connectionsTo(m_host->hostPort());
        QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_freeProxy->connectionsTo(m_host->hostPort()), before + 1);
    }

    void boughtPlanConnects() {
        QVERIFY(m_bought);
        const qint64 before = m_world.corePid();
        m_store->setUsingProfileId(m_bought->id());
        const auto r = waitOutcome(m_store->restartCore());
        QVERIFY2(r.value && !r.value->isFailure(), qPrintable(NoticeService::instance()->text()));
        QCOMPARE(m_store->coreStatus(), CoreStatus::running);
        QVERIFY(m_world.corePid() > 0 && m_world.corePid() != before);
        const int paid = m_paidProxy->connectionsTo(m_host->hostPort());
        const int free = m_freeProxy->connectionsTo(m_host->hostPort());
        QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_paidProxy->connectionsTo(m_host->hostPort()), paid + 1);
        QCOMPARE(m_freeProxy->connectionsTo(m_host->hostPort()), free);
    }

    // The profile's refresh action re-checks the order; the plan stays paid and working.
    void refreshKeepsThePlan() {
        QVERIFY(m_bought);
        const auto r = waitOutcome(m_store->userAPI->validateOrder(false, m_bought));
        QVERIFY2(r.value && !r.value->isFailure(), qPrintable(NoticeService::instance()->text()));
        QVERIFY(m_bought->isPaid());
        QCOMPARE(m_store->coreStatus(), CoreStatus::running);
    }
};

QTEST_MAIN(BoughtPlanEndToEndTest)
#include "test_bought_plan_e2e.moc"
