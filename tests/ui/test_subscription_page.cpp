// The shop in the real main window, pressed with real mouse clicks, over a real
// bootstrap index and backend on loopback: the tabs of the shown language, one
// selection shared by the tabs, what Pay does for a paid, a free and a custom plan,
// the ways back to the Profiles page, and the store listener kept while the window
// comes and goes and dropped when the program ends.
#include "base/constants.h"
#include "net/http_get.h"
#include "platform/url_opener.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/core_fixture.h"
#include "support/main_window.h"
#include "support/service_servers.h"
#include "support/temp_state.h"
#include "ui/dashboard/dashboard_backend.h"
#include "ui/shell/startup.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace ardo;
using namespace ardo::test;
using namespace std::chrono_literals;

namespace {

ojson plan(const char *id, const char *name, const char *data1, const char *data2, const char *price) {
    return {{"id", id}, {"name", name}, {"data1", data1}, {"data2", data2}, {"price", price}};
}

// Two tabs per language; the first tab holds a paid, a second paid, a free and a
// custom plan. The price list's texts are shown as they are, markup included.
ojson priceTabs(const char *first, const char *second) {
    return ojson::array(
        {{{"tab", first},
          {"item",
           {plan("month.1", "Month", "100 GB", "30 days <b>fast</b>", "$9.99"),
            plan("quarter.1", "Quarter", "300 GB", "90 days", "$24.99"),
            plan("trial.0", "Trial", "Trial", "3 days", "Free"),
            plan("custom.-1", "Custom", "Business", "Ask us", "Contact")}}},
         {{"tab", second}, {"item", {plan("year.1", "Year", "1200 GB", "365 days", "$89.99")}}}});
}

// The store stand-in: the purchase-update stream only.
class StreamOnlyStore : public StorePurchases {
public:
    QStringList completed;
    QCoro::Task<bool> isAvailable() override { co_return false; }
    QCoro::Task<QList<StoreProduct>> queryProductDetails(QStringList) override { co_return {}; }
    QCoro::Task<bool> buyConsumable(StoreProduct, QString) override { co_return false; }
    QCoro::Task<> completePurchase(PurchaseUpdate update) override {
        completed << update.productId;
        co_return;
    }
};

} // namespace

class SubscriptionPageTest : public QObject {
    Q_OBJECT
    TinyHttpServer m_backend;
    std::unique_ptr<PackageIndex> m_index;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    MainWindow m_main;
    QList<QUrl> m_opened;
    QStringList m_checkedOrders;

    QString userId() const { return m_store->userAPI->userId; }
    QQuickItem *card(int tab, int row) const {
        return m_main.item(QStringLiteral("planCard%1_%2").arg(tab).arg(row));
    }
    // The list makes its cards as it lays them out.
    bool clickCard(int tab, int row) {
        return QTest::qWaitFor([&] { return card(tab, row) && card(tab, row)->isVisible(); }) &&
               clickItem(m_main.window, card(tab, row));
    }
    bool isSelected(int tab, int row) const { return card(tab, row)->property("checked").toBool(); }
    int profileCount() const { return int(m_store->allProfile().size()); }

    // What the Profiles page's shop button does once the price list is there.
    void openShop() {
        m_store->setScreenIndex(1);
        QVERIFY(!QCoro::waitFor(m_store->userAPI->initPaymentAndPrices()).isFailure());
        m_store->setIsShopping(true);
        QTRY_VERIFY(m_main.shown("subscriptionPage"));
    }
    // The newest profile, once the flow that adds it has run.
    ProfileItem *lastProfile() const {
        return m_store->allProfile().empty() ? nullptr : m_store->allProfile().back();
    }

private Q_SLOTS:
    void initTestCase() {
        keepEndpointsOnLoopback();
        setHttpAttemptTimeout(2s);
        setVersion(QStringLiteral("1.0.0")); // older than the published 9.0.0: external methods offered
        m_backend.setHandler([this](const TinyHttpServer::Request &r) {
            const QUrl url(QString::fromUtf8(r.path));
            if (url.path() == QLatin1String("/api")) {
                // The address test reaches here too; only order checks are counted.
                const QUrlQuery query(url);
                if (query.queryItemValue(QStringLiteral("method")) == QLatin1String("check-order"))
                    m_checkedOrders << query.queryItemValue(QStringLiteral("order_id"));
                return TinyHttpServer::Response{200, "{\"is_pay\":false}", "application/json"};
            }
            if (url.path() == QLatin1String("/contact"))
                return TinyHttpServer::Response{200, "contact us", "text/plain"};
            return TinyHttpServer::Response{404, "not found", "text/plain"};
        });
        const std::string base = m_backend.base().toStdString();
        const ojson data = {
            {"api_url", {base + "/api?key=k1"}},
            {"contact_url", {base + "/contact"}},
            {"official_url", {base + "/home"}},
            {"version", {{"current", "9.0.0"}}},
            {"prices",
             {{"payments",
               {{"other",
                 {{{"name", "Card"}, {"url", base + "/pay"}}, {{"name", "Wallet"}, {"url", base + "/w"}}}}}},
              {"en_US", priceTabs("Monthly", "Yearly")},
              {"zh_CN", priceTabs("月付", "年付")}}}};
        m_index = std::make_unique<PackageIndex>(data);
        QVERIFY(m_index->ok);
        m_index->useForBootstrap();
        setUrlOpener([this](const QUrl &u) { m_opened << u; });

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        m_store->setLanguage(QStringLiteral("en_US"));
        // The service client's start-up: the device identity and the bootstrap data.
        QCoro::waitFor(m_store->userAPI->init(m_store.get()));
        QVERIFY(!userId().isEmpty());
        QCOMPARE(m_store->userAPI->currentVersion, QStringLiteral("9.0.0"));
        const QString why = m_main.open(m_store.get(), {1100, 760});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanup() {
        NoticeService::instance()->dismiss();
        m_store->setLanguage(QStringLiteral("en_US"));
        QVERIFY2(m_main.qmlWarnings.isEmpty(), qPrintable(m_main.qmlWarnings.join(QLatin1Char('\n'))));
    }

    void tabsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("pay");
        QTest::newRow("en_US") << "en_US" << QStringList{"Monthly", "Yearly"} << "Pay";
        QTest::newRow("zh_CN") << "zh_CN" << QStringList{"月付", "年付"} << "支付";
        QTest::newRow("zh_HK: none in the price list") << "zh_HK" << QStringList{} << "付款";
    }
    void tabsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, tabs);
        QFETCH(QString, pay);
        m_store->setLanguage(language);
        openShop();
        for (int i = 0; i < 3; ++i) {
            QQuickItem *tab = m_main.item(QStringLiteral("planTab%1").arg(i));
            QCOMPARE(tab != nullptr, i < tabs.size());
            if (!tab)
                continue;
            QCOMPARE(tab->property("text").toString(), tabs[i]);
            QCOMPARE(MainWindow::accessibleName(tab), tabs[i]);
        }
        QCOMPARE(m_main.shown("planTabs"), !tabs.isEmpty());
        QTRY_COMPARE(card(0, 0) != nullptr, !tabs.isEmpty());
        QCOMPARE(m_main.item("payButton0") != nullptr, !tabs.isEmpty());
        if (!tabs.isEmpty()) {
            QCOMPARE(MainWindow::accessibleName(m_main.item("payButton0")), pay);
            QCOMPARE(MainWindow::accessibleRole(m_main.item("payButton0")), QAccessible::Button);
        }
        m_store->setIsShopping(false);
    }

    // A price list with Simplified Chinese missing shows nothing when that is the
    // language, and the back arrow is still there to leave.
    void missingLanguageShowsNoPlans() {
        const auto kept = m_store->userAPI->prices;
        m_store->userAPI->prices = ojson{{"en_US", priceTabs("Monthly", "Yearly")}};
        m_store->setLanguage(QStringLiteral("zh_CN"));
        m_store->setScreenIndex(1);
        m_store->setIsShopping(true);
        QTRY_VERIFY(m_main.shown("subscriptionPage"));
        QVERIFY(!m_main.item("planTab0"));
        QVERIFY(!card(0, 0));
        QVERIFY(!m_main.shown("planTabs"));
        QVERIFY(m_main.click("backButton"));
        QTRY_VERIFY(!m_store->isShopping());
        m_store->userAPI->prices = kept;
    }

    // The cards as a screen reader and the eye see them.
    void cardsShowThePlans() {
        openShop();
        QTRY_VERIFY(card(0, 0));
        QQuickItem *first = card(0, 0);
        QCOMPARE(MainWindow::accessibleName(first), QStringLiteral("100 GB, 30 days <b>fast</b>, $9.99"));
        QCOMPARE(MainWindow::accessibleRole(first), QAccessible::RadioButton);
        QCOMPARE(MainWindow::accessibleName(m_main.item("backButton")), QStringLiteral("Back"));
        m_store->setIsShopping(false);
    }

    // Only the last tapped plan is highlighted, and Pay buys that one: a paid plan
    // becomes an unpaid profile, revealed on the Profiles page, before the payment
    // method selector asks.
    void payBuysTheLastSelectedPaidPlan() {
        openShop();
        const int before = profileCount();
        QVERIFY(clickCard(0, 0));
        QTRY_VERIFY(isSelected(0, 0));
        QVERIFY(clickCard(0, 1));
        QTRY_VERIFY(isSelected(0, 1));
        QVERIFY(!isSelected(0, 0));
        QVERIFY(!isSelected(0, 2));

        PendingQuestion *selector = m_store->userAPI->paymentQuestion();
        int countWhenAsked = -1;
        bool unpaidWhenAsked = false;
        // The Profiles page takes the request to reveal as soon as it is back on screen.
        QPointer<ProfileItem> revealed, revealedWhenAsked;
        connect(m_store.get(), &GlobalProvider::profileToRevealChanged, this,
                [&] { revealed = m_store->profileToReveal; });
        connect(selector, &PendingQuestion::asked, this, [&] {
            countWhenAsked = profileCount();
            unpaidWhenAsked = lastProfile() && !lastProfile()->isPaid();
            revealedWhenAsked = revealed;
        });
        QVERIFY(m_main.click("payButton0"));
        QTRY_VERIFY(m_main.shown("paymentTitle"));
        disconnect(selector, nullptr, this, nullptr);
        disconnect(m_store.get(), &GlobalProvider::profileToRevealChanged, this, nullptr);
        QVERIFY(!m_store->isShopping());
        QCOMPARE(countWhenAsked, before + 1);
        QVERIFY(unpaidWhenAsked);
        ProfileItem *bought = lastProfile();
        QCOMPARE(bought->pladID, QStringLiteral("quarter.1"));
        QCOMPARE(bought->name(), QStringLiteral("Quarter"));
        QCOMPARE(bought->userID, userId());
        QVERIFY(bought->id() != userId());
        QCOMPARE(revealedWhenAsked.data(), bought);
        QVERIFY(m_main.shown("profilesPage"));
        QVERIFY(m_opened.isEmpty());

        // Dismissing the selector ends the flow with the profile unpaid.
        selector->dismiss();
        QTRY_VERIFY(!m_main.shown("paymentTitle"));
        QTRY_VERIFY(!bought->isLoading());
        QVERIFY(!bought->isPaid());
        QCOMPARE(profileCount(), before + 1);
    }

    void payWithoutSelectionOnlyTellsToChoose() {
        openShop();
        const int before = profileCount();
        QVERIFY(m_main.click("payButton0"));
        QTRY_COMPARE(NoticeService::instance()->text(), QStringLiteral("Please Choose A Plan."));
        QCOMPARE(profileCount(), before);
        QVERIFY(m_store->isShopping());
        m_store->setIsShopping(false);
    }

    // The selection is shared by the tabs, but a tab's Pay buys only its own plans.
    void selectionFromAnotherTabBuysNothing() {
        openShop();
        const int before = profileCount();
        QVERIFY(clickCard(0, 0));
        QTRY_VERIFY(isSelected(0, 0));
        QVERIFY(m_main.click("planTab1"));
        QTRY_VERIFY(m_main.shown("payButton1"));
        QVERIFY(!isSelected(1, 0));
        QVERIFY(m_main.click("payButton1"));
        QTRY_VERIFY(m_main.item("planList0")->property("selectedPlanId").toString().isEmpty());
        QCOMPARE(profileCount(), before);
        QVERIFY(m_store->isShopping());
        QVERIFY(!NoticeService::instance()->isVisible());
        m_store->setIsShopping(false);
    }

    void customPlanOpensTheContactPage() {
        openShop();
        const int before = profileCount();
        QSignalSpy revealed(m_store.get(), &GlobalProvider::profileToRevealChanged);
        m_opened.clear();
        QVERIFY(clickCard(0, 3));
        QTRY_VERIFY(isSelected(0, 3));
        QVERIFY(m_main.click("payButton0"));
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().path(), QStringLiteral("/contact"));
        QCOMPARE(profileCount(), before);
        QVERIFY(!m_store->isShopping());
        QCOMPARE(revealed.count(), 0);
    }

    // A custom plan whose contact page cannot be had says so, as the Settings row does.
    void customPlanSaysWhyTheContactPageStaysShut() {
        openShop();
        const QByteArray indexUrls = qgetenv("ARDO_BOOTSTRAP_INDEX_URLS");
        const auto info = m_store->userAPI->info;
        // Neither the listed address nor a fresh copy of the list can be had.
        qputenv("ARDO_BOOTSTRAP_INDEX_URLS", "http://127.0.0.1:9/simple/good/");
        (*m_store->userAPI->info)["contact_url"] = ojson::array({"http://127.0.0.1:9/contact"});
        m_opened.clear();
        QVERIFY(clickCard(0, 3));
        QTRY_VERIFY(isSelected(0, 3));
        QVERIFY(m_main.click("payButton0"));
        QTRY_VERIFY_WITH_TIMEOUT(NoticeService::instance()->isVisible(), 20000);
        QVERIFY(!NoticeService::instance()->text().isEmpty());
        QVERIFY(m_opened.isEmpty());
        qputenv("ARDO_BOOTSTRAP_INDEX_URLS", indexUrls);
        m_store->userAPI->info = info;
    }

    // A free plan is checked with the backend at once under the user's id.
    void freePlanIsCheckedAtOnce() {
        openShop();
        const int before = profileCount();
        m_checkedOrders.clear();
        bool asked = false;
        connect(m_store->userAPI->paymentQuestion(), &PendingQuestion::asked, this, [&] { asked = true; });
        // The Profiles page takes the request to reveal as soon as it is back on screen.
        QPointer<ProfileItem> revealed;
        connect(m_store.get(), &GlobalProvider::profileToRevealChanged, this,
                [&] { revealed = m_store->profileToReveal; });
        QVERIFY(clickCard(0, 2));
        QTRY_VERIFY(isSelected(0, 2));
        QVERIFY(m_main.click("payButton0"));
        QTRY_COMPARE(m_checkedOrders, QStringList{userId()});
        disconnect(m_store->userAPI->paymentQuestion(), nullptr, this, nullptr);
        QCOMPARE(profileCount(), before + 1);
        ProfileItem *free = lastProfile();
        QCOMPARE(free->id(), userId());
        QCOMPARE(free->userID, userId());
        QCOMPARE(free->pladID, QStringLiteral("trial.0"));
        QCOMPARE(revealed.data(), free);
        QTRY_VERIFY(!free->isLoading());
        QVERIFY(!asked);
        // The backend says unpaid here: the order stays unpaid with its warning.
        QCOMPARE(NoticeService::instance()->text(), QStringLiteral("Click to complete order."));

        // Bought again, the same profile is checked again: no second profile with its id.
        revealed = nullptr;
        openShop();
        QVERIFY(clickCard(0, 2));
        QTRY_VERIFY(isSelected(0, 2));
        QVERIFY(m_main.click("payButton0"));
        QTRY_COMPARE(m_checkedOrders, (QStringList{userId(), userId()}));
        QCOMPARE(profileCount(), before + 1);
        QCOMPARE(revealed.data(), free);
        disconnect(m_store.get(), &GlobalProvider::profileToRevealChanged, this, nullptr);
        QVERIFY(!m_store->isShopping());
        QTRY_VERIFY(!free->isLoading());
        m_store->removeProfile(free->id());
    }

    void backArrowBringsTheProfilesPageBack() {
        openShop();
        QVERIFY(!m_main.shown("profilesPage"));
        QVERIFY(m_main.click("backButton"));
        QTRY_VERIFY(m_main.shown("profilesPage"));
        QVERIFY(!m_store->isShopping());
        QVERIFY(!m_main.item("subscriptionPage"));
    }

    void connectControlLeavesTheShop() {
        openShop();
        m_main.page<DashboardBackend>("DashboardBackend")->pressConnect();
        QTRY_VERIFY(!m_store->isShopping());
        QTRY_VERIFY(m_main.shown("profilesPage"));
    }

    // Last: the program ends. The purchase-update listener outlives the window, which
    // is deleted whenever it hides to the tray, and goes when the program ends.
    void theProgramsEndCancelsThePurchaseListener() {
        endPurchasesWithProgram(*QCoreApplication::instance());
        auto fake = std::make_shared<StreamOnlyStore>();
        User user(fake);
        user.globalState = m_store.get();
        user._initIAP();
        PurchaseUpdate update;
        update.productId = QStringLiteral("month.1");
        update.status = PurchaseUpdate::Status::canceled;
        update.pendingCompletePurchase = true;
        Q_EMIT fake->purchasesUpdated({update});
        QTRY_COMPARE(fake->completed, QStringList{QStringLiteral("month.1")});

        delete m_main.window;
        m_main.window = nullptr;
        Q_EMIT fake->purchasesUpdated({update});
        QTRY_COMPARE(fake->completed, QStringList(2, QStringLiteral("month.1")));

        // The program's event loop ends as it does on Exit.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCOMPARE(QCoreApplication::exec(), 0);
        Q_EMIT fake->purchasesUpdated({update});
        QCoreApplication::processEvents();
        QCOMPARE(fake->completed, QStringList(2, QStringLiteral("month.1")));
    }
};

QTEST_MAIN(SubscriptionPageTest)
#include "test_subscription_page.moc"
