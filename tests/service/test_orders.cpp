// Orders and payments against a local backend and payment page, the store-purchase
// flow with a double of the store interface, and the IP lookup's two services.
#include "base/constants.h"
#include "net/http_get.h"
#include "platform/url_opener.h"
#include "service/ip_location.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/scoped_env.h"
#include "support/service_servers.h"
#include "support/temp_state.h"

#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace ardo;
using namespace std::chrono_literals;

namespace {

// The tests drive a User against one local HTTP server, which serves the subscription under /sub
// and answers order checks under /api with whatever orderAnswer holds at that moment. Payment
// pages are recorded in opened by a replaced URL opener, and store purchases come from FakeStore,
// which reports them through purchasesUpdated. The server, the package index and the opener are
// set up once, while the temporary state and the GlobalProvider are rebuilt around each test.
// QCoro::waitFor runs a coroutine to its end; work that store updates set off later is awaited
// with the QTRY macros.
const QByteArray kSubscription =
    "{\"outbounds\":[{\"type\":\"shadowsocks\",\"tag\":\"A\",\"server\":\"127.0.0.1\",\"server_port\":1,"
    "\"method\":\"aes-128-gcm\",\"password\":\"x\"}]}";

// The store double: buying answers with a scripted update on the next turn of the loop.
class FakeStore : public StorePurchases {
public:
    bool available = true;
    QStringList products;
    // While this is empty, buyConsumable still returns true but no update ever follows.
    std::optional<PurchaseUpdate::Status> answer;
    QString transaction = QStringLiteral("tx-1");
    // Product ids in the order completePurchase received them, repeats included, so completing the
    // same purchase twice shows up as a second entry.
    QList<QString> completed;

    QCoro::Task<bool> isAvailable() override { co_return available; }
    // An id that is not in products is left out of the result without an error, so a store with no
    // products set up answers with an empty list.
    QCoro::Task<QList<StoreProduct>> queryProductDetails(QStringList ids) override {
        QList<StoreProduct> out;
        for (const QString &id : ids)
            if (products.contains(id))
                out << StoreProduct{id, id, QStringLiteral("1")};
        co_return out;
    }
    QCoro::Task<bool> buyConsumable(StoreProduct product, QString) override {
        if (answer) {
            PurchaseUpdate u;
            u.productId = product.id;
            u.transactionId = transaction;
            u.verificationData = QStringLiteral("receipt");
            u.status = *answer;
            u.errorMessage = QStringLiteral("store says no");
            // Set for every scripted status, cancelled and failed ones too; storePurchases expects
            // each of its rows to end with the purchase completed.
            u.pendingCompletePurchase = true;
            // The zero timer lets buyConsumable return true before the update arrives, so the
            // caller has to cope with a result that comes separately. The update is captured by
            // value because the local is gone by then, and using this as context drops the timer
            // if the double is destroyed first.
            QTimer::singleShot(0, this, [this, u] { Q_EMIT purchasesUpdated({u}); });
        }
        co_return true;
    }
    QCoro::Task<> completePurchase(PurchaseUpdate update) override {
        completed << update.productId;
        co_return;
    }
};

} // namespace

// The contact and official addresses and the URL of "Card" are blank here because they depend on
// the running test server; initTestCase fills them in and adds api_url. Plans exist for en_US
// only, which noStoreOnThisPlatform uses to check that another language gets no tabs.
const char *const kBootstrapDocument =
    "{\"contact_url\":[],\"official_url\":[],\"version\":{\"current\":\"9.0.0\"},"
    "    \"prices\":{\"payments\":{\"zh_CN\":[{\"name\":\"Alipay\",\"url\":\"http://127.0.0.1:9/x\"}],"
    "                          \"other\":[{\"name\":\"Card\",\"url\":\"\"}]},"
    "              "
    "\"en_US\":[{\"tab\":\"Plans\",\"item\":[{\"id\":\"a.1\",\"name\":\"One\",\"data1\":\"\",\"data2\":\"\","
    "\"price\":\"1\"}]}]}}";

// A later method of the same name ("Card") replaces the earlier one in its place.
const char *const kMethodPrices =
    "{\"payments\":{\"zh_CN\":[{\"name\":\"Alipay\",\"url\":\"http://a/\"}],"
    "\"other\":[{\"name\":\"Card\",\"url\":\"http://c/1\"},{\"name\":\"A\",\"url\":\"http://a/\"},"
    "{\"name\":\"Card\",\"url\":\"http://c/2\"}]}}";

class OrdersTest : public QObject {
    Q_OBJECT
    test::TinyHttpServer backend;
    std::unique_ptr<test::PackageIndex> index;
    // Read when a request comes in, not when the handler is installed, so a test can change the
    // backend's answer between two calls.
    QByteArray orderAnswer = "{\"is_pay\":false}";
    QList<QUrl> opened;

    // Declared before store so that it is destroyed after it: the provider must not outlive the
    // temporary state it was built on. cleanup() keeps the same order.
    std::unique_ptr<test::TempState> state;
    std::unique_ptr<GlobalProvider> store;

    // Adds a remote profile that carries only a plan, stored in pladID. No id is given, so tests
    // that need the order number read it back with profile->id().
    QPointer<ProfileItem> addUnpaid(const QString &plan) {
        ProfileFields f;
        f.pladID = plan;
        auto p =
            std::make_unique<ProfileItem>(QString(), QStringLiteral("Plan"), ProfileContentType::remote, f);
        // Taken before the move, since p is null once the store owns the profile. A QPointer turns
        // null if the profile is deleted, where a raw pointer would dangle.
        QPointer<ProfileItem> ptr = p.get();
        store->addProfile(std::move(p));
        return ptr;
    }

private Q_SLOTS:
    void initTestCase() {
        setHttpAttemptTimeout(400ms);
        // Lower than the 9.0.0 in the bootstrap document, and the value expected as
        // client_version. paymentMethods changes it for a while and must put it back.
        setVersion(QStringLiteral("1.0.0"));
        qputenv("ARDO_BOOTSTRAP_DATA_FOLDER", test::kDataFolder);
        // Paths are matched by prefix because the query is part of them:
        // "/api?key=k1&method=check-order" still has to reach the order answer. Any other path,
        // the payment page included, gets a plain 200.
        backend.setHandler([this](const test::TinyHttpServer::Request &r) {
            if (r.path.startsWith("/sub"))
                return test::TinyHttpServer::Response{200, kSubscription, "application/json"};
            if (r.path.startsWith("/api"))
                return test::TinyHttpServer::Response{200, orderAnswer, "application/json"};
            return test::TinyHttpServer::Response{200, "ok", "text/plain"};
        });
        ojson data = ojson::parse(kBootstrapDocument);
        const std::string base = backend.base().toStdString();
        // The address has a query of its own, so that paidOrderDownloadsTheSubscription can check
        // that the order parameters are appended to it and do not replace it.
        data["api_url"] = {base + "/api?key=k1"};
        data["contact_url"] = {base + "/contact"};
        data["official_url"] = {base + "/home"};
        data["prices"]["payments"]["other"][0]["url"] = base + "/pay?from=app";
        // Built only after the server's addresses are in the document, because the index is made
        // from the data as it stands here.
        index = std::make_unique<test::PackageIndex>(data);
        QVERIFY(index->ok);
        qputenv("ARDO_BOOTSTRAP_INDEX_URLS", index->page("good").toUtf8());
        setUrlOpener([this](const QUrl &u) { opened << u; });
    }

    void init() {
        // The temporary state has to exist before the provider is built, and Options{false} keeps
        // the provider from running its start-up, so each test begins with a store it fills
        // itself.
        state = std::make_unique<test::TempState>();
        store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        store->setLanguage(QStringLiteral("en_US"));
        opened.clear();
        orderAnswer = "{\"is_pay\":false}";
        // The notice service is one instance for the whole process, so a notice left by the
        // previous test would otherwise still be showing.
        NoticeService::instance()->dismiss();
    }
    void cleanup() {
        store.reset();
        state.reset();
    }

    void orderCheckAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("fails");
        QTest::newRow("paid") << QByteArray("{\"is_pay\":true,\"profile\":\"http://s/sub\"}")
                              << "http://s/sub" << false;
        // Paid without an address decodes to the same empty string as unpaid: the result alone
        // does not tell the two apart.
        QTest::newRow("paid without address")
            << QByteArray("{\"is_pay\":true,\"profile\":\"\"}") << "" << false;
        QTest::newRow("unpaid") << QByteArray("{\"is_pay\":false}") << "" << false;
        // An error code other than 194 decodes as an empty address, while 194 throws. The next row
        // differs only in the code to pin that down.
        QTest::newRow("other error") << QByteArray("{\"error\":\"x\",\"code\":5}") << "" << false;
        QTest::newRow("194") << QByteArray("{\"error\":\"x\",\"code\":194}") << "" << true;
        QTest::newRow("not json") << QByteArray("<html>") << "" << true;
        QTest::newRow("array") << QByteArray("[]") << "" << true;
        // A string in place of the boolean is rejected, not converted to true.
        QTest::newRow("mistyped") << QByteArray("{\"is_pay\":\"yes\"}") << "" << true;
    }
    void orderCheckAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, content);
        QFETCH(bool, fails);
        bool threw = false;
        // Stays null when decoding throws. QString compares null and empty as equal, so the
        // failing rows can list "" as their content.
        QString got;
        try {
            got = decodeOrderCheck(body);
        } catch (const std::exception &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
        QCOMPARE(got, content);
    }

    void orderCheckQuery() {
        const OrderParameters p{"u", "d+/=", "plan.0", "order", "", "N a", "1.0.0", "zh_CN", "host(Model)"};
        // The address already holds a key and an outdated plan_id. The key must survive, and
        // plan_id must end up with the single value "plan.0", not be present twice.
        const QUrlQuery q(orderCheckUrl(QUrl(QStringLiteral("https://api/x?key=k&plan_id=old")), p));
        QCOMPARE(q.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), QStringLiteral("k"));
        QCOMPARE(q.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded), QStringLiteral("d+/="));
        QCOMPARE(q.allQueryItemValues(QStringLiteral("plan_id")), QStringList{QStringLiteral("plan.0")});
        QStringList keys;
        for (const auto &item : q.queryItems())
            keys << item.first;
        // The order is checked too. The old plan_id does not keep its place in front; the new one
        // comes after device_id. That makes 13 names: key, the nine fields of p, and method,
        // is_apple and is_ads. An empty iap_data is still sent.
        QCOMPARE(keys,
                 QStringList({"key", "method", "is_apple", "user_id", "device_id", "plan_id", "order_id",
                              "iap_data", "name", "client_version", "language", "is_ads", "device_info"}));
    }

    // The payment page's address: the method's own query first, then every order
    // parameter with its value, each present once and encoded.
    void paymentPageCarriesEveryParameter() {
        User user;
        user.globalState = store.get();
        user.userId = QStringLiteral("user&1");
        user.deviceId = QStringLiteral("d+/=");
        user.deviceInfo = QStringLiteral("host (Model) #1");
        store->setLanguage(QStringLiteral("zh_HK"));
        const auto profile = addUnpaid(QStringLiteral("vendor.month.3"));
        Payments method;
        method.name = QStringLiteral("Card");
        // plan_id=stale collides with an order parameter and must be replaced, while lang only
        // resembles language and must be kept with its value.
        method.url = QStringLiteral("https://pay.invalid/checkout?from=app&plan_id=stale&lang=x");
        QVERIFY(user._payWithExternal(*profile, method));
        QCOMPARE(opened.size(), 1);
        const QUrl page = opened.first();
        QCOMPARE(page.scheme(), QStringLiteral("https"));
        QCOMPARE(page.host(), QStringLiteral("pay.invalid"));
        QCOMPARE(page.path(), QStringLiteral("/checkout"));
        // Two entries left from the method's own query, then eight order parameters. The
        // comparison is on an ordered list, so a moved, missing or repeated parameter fails it.
        const QList<QPair<QString, QString>> expected{{"from", "app"},
                                                      {"lang", "x"},
                                                      {"user_id", "user&1"},
                                                      {"device_id", "d+/="},
                                                      {"is_apple", "true"},
                                                      {"plan_id", "vendor.month.3"},
                                                      {"order_id", profile->id()},
                                                      {"client_version", "1.0.0"},
                                                      {"language", "zh_HK"},
                                                      {"device_info", "host (Model) #1"}};
        QCOMPARE(QUrlQuery(page).queryItems(QUrl::FullyDecoded), expected);
        // Characters that would split or end the query stay encoded on the wire.
        const QString wire = page.query(QUrl::FullyEncoded);
        QVERIFY2(wire.contains(QLatin1String("user_id=user%261")), qPrintable(wire));
        QVERIFY2(wire.contains(QLatin1String("device_id=d%2B%2F%3D")), qPrintable(wire));
        // A bare # would start the fragment and cut off the rest of the device information.
        QVERIFY2(!wire.contains(QLatin1Char('#')), qPrintable(wire));
    }

    void paidOrderDownloadsTheSubscription() {
        User user;
        user.globalState = store.get();
        const auto profile = addUnpaid(QStringLiteral("a.0"));
        // The paid answer points back at the same server, so one validateOrder call does both
        // steps: it takes the address from the check, then downloads it. kSubscription has one
        // outbound, hence the single node expected below.
        orderAnswer = "{\"is_pay\":true,\"profile\":\"" + backend.base() + "/sub\"}";
        const auto r = QCoro::waitFor(user.validateOrder(false, profile));
        QVERIFY(!r.isFailure());
        QCOMPARE(profile->content, QString::fromLatin1(backend.base()) + QStringLiteral("/sub"));
        QCOMPARE(profile->nodes.size(), size_t(1));
        QVERIFY(!profile->isLoading());
        // The check carried the address's own query.
        const auto &checks = backend.requests();
        // The server's list also holds other requests, such as the download, so one matching entry
        // is enough. The prefix shows key=k1 still in front of the first added parameter.
        QVERIFY(std::any_of(checks.begin(), checks.end(), [](const auto &req) {
            return req.path.startsWith("/api?key=k1&method=check-order");
        }));
    }

    void unpaidAndNewestVersion_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("keepsContent");
        // An unpaid answer clears the stored address, while code 194 leaves it alone. Both end as
        // a failure with a warning notice.
        QTest::newRow("unpaid") << QByteArray("{\"is_pay\":false}") << "Click to complete order." << false;
        QTest::newRow("194") << QByteArray("{\"error\":\"old\",\"code\":194}")
                             << "Please Use The Newest Version." << true;
    }
    void unpaidAndNewestVersion() {
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        QFETCH(bool, keepsContent);
        User user;
        user.globalState = store.get();
        const auto profile = addUnpaid(QStringLiteral("a.1"));
        // An address is put in beforehand so that clearing it and keeping it give different
        // results.
        profile->content = QStringLiteral("http://old/sub");
        orderAnswer = body;
        const auto r = QCoro::waitFor(user.validateOrder(false, profile));
        QVERIFY(r.isFailure());
        QCOMPARE(NoticeService::instance()->text(), notice);
        QCOMPARE(NoticeService::instance()->kind(), NoticeService::Kind::Warning);
        QCOMPARE(profile->content.isEmpty(), !keepsContent);
    }

    void externalPaymentThenRefresh() {
        User user;
        user.globalState = store.get();
        const auto profile = addUnpaid(QStringLiteral("a.1"));
        // Answer the confirmation with "refresh"; the backend first says unpaid.
        connect(user.confirmQuestion(), &PendingQuestion::asked, this, [&user] {
            QTimer::singleShot(0, user.confirmQuestion(), [&user] { user.confirmQuestion()->answer(1); });
        });
        auto r = QCoro::waitFor(user.payOrder(profile));
        // Still unpaid, yet not a failure: payOrder succeeds once the question is answered, and
        // the open order shows only in the notice and in isPaid().
        QVERIFY(!r.isFailure());
        QCOMPARE(opened.size(), 1);
        const QUrlQuery q(opened.first());
        QCOMPARE(opened.first().path(), QStringLiteral("/pay"));
        QCOMPARE(q.queryItemValue(QStringLiteral("from")), QStringLiteral("app"));
        QCOMPARE(q.queryItemValue(QStringLiteral("plan_id")), QStringLiteral("a.1"));
        QCOMPARE(q.queryItemValue(QStringLiteral("order_id")), profile->id());
        // Nine is the method's own "from" plus the eight order parameters that
        // paymentPageCarriesEveryParameter lists.
        QCOMPARE(q.queryItems().size(), 9);
        QCOMPARE(NoticeService::instance()->text(), QStringLiteral("Click to complete order."));
        QVERIFY(!profile->isPaid());
        QCOMPARE(profile->payment, QStringLiteral("Card"));

        // The same profile is paid for again, now with a backend that confirms the order, so the
        // second call must fill it with the downloaded node.
        orderAnswer = "{\"is_pay\":true,\"profile\":\"" + backend.base() + "/sub\"}";
        r = QCoro::waitFor(user.payOrder(profile));
        QVERIFY(!r.isFailure());
        QVERIFY(profile->isPaid());
        QCOMPARE(profile->nodes.size(), size_t(1));
    }

    void storePurchases_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("profiles");
        QTest::addColumn<bool>("stillPending");
        // The profile count is 1 in each row: a purchase fills the profile that is waiting for it
        // and does not add another. Only a purchased status takes the product out of
        // pendingOrders.
        QTest::newRow("purchased fills the pending profile")
            << int(PurchaseUpdate::Status::purchased) << true << 1 << false;
        QTest::newRow("cancelled keeps it pending")
            << int(PurchaseUpdate::Status::canceled) << false << 1 << true;
        QTest::newRow("error") << int(PurchaseUpdate::Status::error) << false << 1 << true;
    }
    void storePurchases() {
        QFETCH(int, status);
        QFETCH(bool, paid);
        QFETCH(int, profiles);
        QFETCH(bool, stillPending);
        auto fake = std::make_shared<FakeStore>();
        fake->products << QStringLiteral("a.1");
        fake->answer = PurchaseUpdate::Status(status);
        // User shares the double with the test, which keeps its own pointer to script answers,
        // emit further updates and read what was completed.
        User user(fake);
        user.globalState = store.get();
        // Called once globalState is set and before an update is emitted. Both tests that call it
        // finish with cancelPayment() while user and fake still exist.
        user._initIAP();
        const auto profile = addUnpaid(QStringLiteral("a.1"));
        orderAnswer = "{\"is_pay\":true,\"profile\":\"" + backend.base() + "/sub\"}";
        // Two methods (the page and the store): the selector asks; choose the store.
        connect(user.paymentQuestion(), &PendingQuestion::asked, this, [&user] {
            QTimer::singleShot(0, user.paymentQuestion(),
                               [&user] { user.paymentQuestion()->answer(QStringLiteral("App Store")); });
        });
        const auto r = QCoro::waitFor(user.payOrder(profile));
        // Holds for cancelled and failed purchases as well, because payOrder does not report the
        // store's verdict; that comes with the update.
        QVERIFY(!r.isFailure());
        QCOMPARE(user.payments.last().name, QStringLiteral("App Store"));
        // In the unpaid rows this can pass at once, since the profile starts out unpaid. The wait
        // for isLoading() to end is what gives those rows time to settle before the remaining
        // checks.
        QTRY_COMPARE(profile->isPaid(), paid);
        QTRY_VERIFY(!profile->isLoading());
        QCOMPARE(int(store->allProfile().size()), profiles);
        QCOMPARE(user.pendingOrders.contains(QStringLiteral("a.1")), stillPending);
        // One completion for each status, including cancelled and error.
        QCOMPARE(fake->completed, QStringList{QStringLiteral("a.1")});
        if (status == int(PurchaseUpdate::Status::error))
            QCOMPARE(NoticeService::instance()->text(), QStringLiteral("store says no"));
        // The update's verificationData is kept on the profile as iapData.
        if (paid)
            QCOMPARE(profile->iapData, QStringLiteral("receipt"));
        if (stillPending) {
            // A later purchase of that product reuses the waiting profile.
            PurchaseUpdate u;
            u.productId = QStringLiteral("a.1");
            u.transactionId = QStringLiteral("tx-2");
            u.status = PurchaseUpdate::Status::purchased;
            // A new transaction for the same product, sent without a payOrder call. It has to find
            // the waiting profile by product id, so the count stays at 1.
            Q_EMIT fake->purchasesUpdated({u});
            QTRY_VERIFY(profile->isPaid());
            QCOMPARE(int(store->allProfile().size()), 1);
        }
        cancelPayment();
    }

    void restoredUpdates() {
        auto fake = std::make_shared<FakeStore>();
        User user(fake);
        user.globalState = store.get();
        user._initIAP();
        orderAnswer = "{\"is_pay\":true,\"profile\":\"" + backend.base() + "/sub\"}";
        ProfileFields f;
        // The profile's id is the transaction id of the first update below, which marks that
        // purchase as already present.
        f.id = QStringLiteral("tx-known");
        store->addProfile(std::make_unique<ProfileItem>(QStringLiteral("x"), QStringLiteral("K"),
                                                        ProfileContentType::remote, f));
        PurchaseUpdate known;
        known.productId = QStringLiteral("a.1");
        known.transactionId = QStringLiteral("tx-known");
        known.status = PurchaseUpdate::Status::restored;
        // Same product and status, so only the transaction id separates the new purchase from the
        // known one.
        PurchaseUpdate fresh = known;
        fresh.transactionId = QStringLiteral("tx-new");
        Q_EMIT fake->purchasesUpdated({known, fresh});
        // One existing profile plus one for "tx-new" makes 2; adding the known transaction again
        // would give 3. The new profile takes the transaction id as its own id, which is how it is
        // looked up next.
        QTRY_COMPARE(int(store->allProfile().size()), 2);
        ProfileItem *added = store->getProfileItemById(QStringLiteral("tx-new"));
        QVERIFY(added);
        QTRY_VERIFY(added->isPaid());
        cancelPayment();
    }

    void noStoreOnThisPlatform() {
        User user; // no store: only external methods
        user.globalState = store.get();
        // Prices are not set by hand here, unlike in paymentMethods, so the methods and plans
        // checked below come from the bootstrap document.
        QVERIFY(!QCoro::waitFor(user.initPaymentAndPrices()).isFailure());
        QCOMPARE(user.payments.size(), 1);
        QCOMPARE(user.payments.first().name, QStringLiteral("Card"));
        // The plans as the shop page reads them.
        const QVariantList tabs = user.priceTabsFor(QStringLiteral("en_US"));
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.first().toMap().value(QStringLiteral("tab")).toString(), QStringLiteral("Plans"));
        QCOMPARE(tabs.first().toMap().value(QStringLiteral("item")).toList().first().toMap().value("id"),
                 QVariant(QStringLiteral("a.1")));
        QVERIFY(user.priceTabsFor(QStringLiteral("zh_HK")).isEmpty());
    }

    // Which methods are offered, from the stored price list (no download).
    void paymentMethods_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("storeAvailable");
        QTest::addColumn<QStringList>("methods"); // empty: the operation fails
        const QStringList none;
        QTest::newRow("list of the language") << "zh_CN"
                                              << "1.0.0"
                                              << "9.0.0" << false << QStringList{"Alipay"};
        // fr_FR has no list, so "other" applies. Its three entries give two methods, because the
        // second "Card" takes over the first one's place.
        QTest::newRow("other language uses other") << "fr_FR"
                                                   << "1.0.0"
                                                   << "9.0.0" << false << QStringList{"Card", "A"};
        // Running and published versions are equal, and the external methods are still offered;
        // only a running version above the published one hides them.
        QTest::newRow("store comes last") << "en_US"
                                          << "1.0.0"
                                          << "1.0.0" << true << QStringList{"Card", "A", "App Store"};
        // 2.0.0 is above 1.9.9, so "Alipay" is dropped although zh_CN lists it, and the store
        // alone remains. Without a store, as in the next row, nothing is left and the call fails.
        QTest::newRow("newer than published: store only") << "zh_CN"
                                                          << "2.0.0"
                                                          << "1.9.9" << true << QStringList{"App Store"};
        QTest::newRow("newer than published, no store") << "zh_CN"
                                                        << "2.0.0"
                                                        << "1.9.9" << false << none;
        // "1.0" has only two parts and cannot be compared, which fails the whole call even though
        // the store is available.
        QTest::newRow("published version unreadable") << "zh_CN"
                                                      << "1.0.0"
                                                      << "1.0" << true << none;
    }
    void paymentMethods() {
        QFETCH(QString, language);
        QFETCH(QString, running);
        QFETCH(QString, published);
        QFETCH(bool, storeAvailable);
        QFETCH(QStringList, methods);
        auto fake = std::make_shared<FakeStore>();
        // No products are set on the double, so the "App Store" entry depends on availability
        // alone and not on which plans the store knows.
        fake->available = storeAvailable;
        User user(fake);
        user.globalState = store.get();
        store->setLanguage(language);
        setVersion(running);
        user.currentVersion = published;
        user.prices = ojson::parse(kMethodPrices);
        const auto r = QCoro::waitFor(user.initPaymentAndPrices());
        // The version is global to the process. It is restored before the first check because a
        // failing QCOMPARE returns from the function and would leave the wrong version for later
        // tests.
        setVersion(QStringLiteral("1.0.0"));
        QStringList names;
        for (const Payments &p : user.payments)
            names << p.name;
        if (methods.isEmpty()) {
            QVERIFY(r.isFailure());
            QVERIFY(!r.message.value_or(QString()).isEmpty());
            // The failure's message is also what the user sees as a notice.
            QCOMPARE(NoticeService::instance()->text(), r.message.value_or(QString()));
            return;
        }
        QVERIFY2(!r.isFailure(), qPrintable(r.message.value_or(QString())));
        QCOMPARE(names, methods);
        // "Card" comes first in both rows that use the "other" list, and its address must be that
        // of the later entry.
        if (names.first() == QLatin1String("Card"))
            QCOMPARE(user.payments.first().url, QStringLiteral("http://c/2"));
    }

    void ipLookup_data() {
        QTest::addColumn<int>("primaryStatus");
        QTest::addColumn<QByteArray>("primary");
        QTest::addColumn<QByteArray>("fallback");
        QTest::addColumn<QString>("text"); // "" means failure
        QTest::newRow("primary CN") << 200 << QByteArray("{\"ip\":\"1.2.3.4\",\"country_code\":\"CN\"}")
                                    << QByteArray("{}")
                                    << QStringLiteral("\U0001F1E8\U0001F1F3 zh_CN(1.2.3.4)");
        // The body counts, not the status: a 500 that carries an ip is accepted without asking the
        // fallback. The country code ZR is turned into CD, and the text has no flag, only the
        // leading space.
        QTest::newRow("error status with ip")
            << 500 << QByteArray("{\"ip\":\"1.2.3.4\",\"country_code\":\"ZR\"}") << QByteArray("{}")
            << QStringLiteral(" zh_CD(1.2.3.4)");
        // A body that is not JSON moves the lookup on to the second service. A null country leaves
        // just the language, "zh", in front of the address.
        QTest::newRow("fallback answers")
            << 502 << QByteArray("bad gateway") << QByteArray("{\"ip\":\"5.6.7.8\",\"country_code\":null}")
            << QStringLiteral(" zh(5.6.7.8)");
        // The fallback names a country but no ip, which is not enough for a result. The expected
        // text has to be a null QString(), since the test checks isNull() and an empty literal is
        // not null.
        QTest::newRow("both fail") << 404 << QByteArray("nope") << QByteArray("{\"country_code\":\"US\"}")
                                   << QString();
    }
    void ipLookup() {
        QFETCH(int, primaryStatus);
        QFETCH(QByteArray, primary);
        QFETCH(QByteArray, fallback);
        QFETCH(QString, text);
        test::TinyHttpServer one, two;
        one.setHandler([&](const auto &) {
            return test::TinyHttpServer::Response{primaryStatus, primary, "a/j"};
        });
        // Answers on /json only, so a lookup that asks the fallback for another path gets a 404
        // and fails the row.
        two.setHandler([&](const auto &r) {
            return r.path == "/json" ? test::TinyHttpServer::Response{200, fallback, "a/j"}
                                     : test::TinyHttpServer::Response{404, "", "a/j"};
        });
        const test::ScopedEnv primaryService("ARDO_IP_LOOKUP_PRIMARY", one.base());
        const test::ScopedEnv fallbackService("ARDO_IP_LOOKUP_FALLBACK", two.base());
        // The last result is kept for the whole process; without this, the failing row could still
        // see the address found by the row before it.
        resetCurrentIPInfo();
        const auto r = QCoro::waitFor(getLocalIP());
        if (text.isNull()) {
            QVERIFY(r.isFailure());
            // The message must be present but empty: the lookup fails without giving a text to
            // show.
            QCOMPARE(*r.message, QString());
            QVERIFY(!currentIPInfo());
        } else {
            QVERIFY(!r.isFailure());
            QCOMPARE(r.value->toString(), text);
            QCOMPARE(currentIPInfo()->toString(), text);
        }
    }
};

QTEST_MAIN(OrdersTest)
#include "test_orders.moc"
