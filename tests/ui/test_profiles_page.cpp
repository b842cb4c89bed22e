// The Profiles page in the real main window under the virtual display, pressed with
// real mouse events: what each kind of card shows, the empty list, which taps count
// (an unpaid order is checked against a local backend and its payment opened), the
// delete dialog, sharing, the shop button over a real and a failing bootstrap, the
// scroll to a just-bought plan, and what a screen reader is told.
#include "base/constants.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "platform/url_opener.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/main_window.h"
#include "support/service_servers.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"
#include "ui/editor/profile_editor.h"
#include "ui/profiles/profiles_backend.h"
#include "ui/theme/palette.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace ardo;
using namespace ardo::test;
using namespace std::chrono_literals;

namespace {

struct ProfileRow {
    const char *id;
    const char *name;
    const char *content; // empty: an unpaid order
    qint64 used = 0;
    qint64 total = 0;
    const char *plan = "";
    const char *payment = "";
};

std::unique_ptr<ProfileItem> makeProfile(const ProfileRow &s) {
    ProfileFields f;
    f.id = QString::fromLatin1(s.id);
    f.used = s.used;
    f.total = s.total;
    f.pladID = QString::fromLatin1(s.plan);
    f.payment = QString::fromUtf8(s.payment);
    f.lastUpdate = QDateTime::currentDateTime(); // fresh: connecting refreshes nothing
    f.updateInterval = 12;
    return std::make_unique<ProfileItem>(QString::fromLatin1(s.content), QString::fromUtf8(s.name),
                                         ProfileContentType::remote, f);
}

const QByteArray kSubscription =
    "{\"outbounds\":[{\"type\":\"shadowsocks\",\"tag\":\"A\",\"server\":\"127.0.0.1\",\"server_port\":1,"
    "\"method\":\"aes-128-gcm\",\"password\":\"x\"}]}";

} // namespace

class ProfilesPageTest : public QObject {
    Q_OBJECT
    TinyHttpServer m_backend;
    std::unique_ptr<PackageIndex> m_index;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    MainWindow m_main;
    QList<QUrl> m_opened;
    QStringList m_checkedOrders;

    // The paid plan in use, another paid one, one used up, and an unpaid order.
    void standardProfiles() {
        std::vector<std::unique_ptr<ProfileItem>> list;
        list.push_back(makeProfile({"paid", "Paid", "http://127.0.0.1:9/paid", 250, 1000}));
        list.push_back(makeProfile({"other", "Other", "http://127.0.0.1:9/other", 10, 1000}));
        list.push_back(makeProfile({"expired", "Expired", "http://127.0.0.1:9/expired", 1000, 1000}));
        list.push_back(makeProfile({"unpaid", "Family", "", 0, 0, "pro.1", "Card"}));
        m_store->replaceAllProfile(std::move(list));
        m_store->setUsingProfileId(QStringLiteral("paid"));
        nextFrame();
    }
    // The grid has laid out the new list and drawn it (a list equal to the shown one
    // changes nothing on screen, hence the explicit frame).
    void nextFrame() {
        QSignalSpy swapped(m_main.window, &QQuickWindow::frameSwapped);
        m_main.window->update();
        QVERIFY(swapped.wait());
    }
    QQuickItem *card(const char *id) { return m_main.item(QStringLiteral("profile:") + QLatin1String(id)); }
    QQuickItem *part(const char *id, const char *name) {
        return findItem(card(id), QString::fromLatin1(name), true);
    }
    QString textOf(const char *id, const char *name) {
        QQuickItem *i = part(id, name);
        return i ? i->property("text").toString() : QStringLiteral("<hidden>");
    }
    bool clickPart(const char *id, const char *name) { return clickItem(m_main.window, part(id, name)); }
    bool popupShown() const {
        const auto objects = m_main.window->findChildren<QObject *>();
        return std::any_of(objects.begin(), objects.end(), [](QObject *o) {
            return o->inherits("QQuickPopup") && o->property("visible").toBool();
        });
    }
    void resizeTo(int width, int height) {
        m_main.window->resize(width, height);
        QTRY_COMPARE(m_main.window->contentItem()->height(), qreal(height));
        QTRY_COMPARE(m_main.window->contentItem()->width(), qreal(width));
    }
    // 24 paid plans n0..n23 in a 1600 by 600 window: six rows of four, three shown.
    QQuickItem *sixRowsOfPlans() {
        std::vector<std::unique_ptr<ProfileItem>> list;
        for (int i = 0; i < 24; ++i) {
            const QByteArray id = "n" + QByteArray::number(i);
            list.push_back(makeProfile({id.constData(), "Plan", "http://127.0.0.1:9/n", 1, 10}));
        }
        m_store->replaceAllProfile(std::move(list));
        resizeTo(1600, 600);
        QQuickItem *grid = m_main.item("profileGrid");
        // The callers check the count themselves.
        (void)QTest::qWaitFor([grid] { return grid->property("columns").toInt() == 4; });
        return grid;
    }
    void showPage() {
        m_store->setIsShopping(false);
        m_store->setScreenIndex(1);
        QTRY_VERIFY(m_main.shown("profilesPage"));
    }

    QStringList *m_shopLabels = nullptr;

public Q_SLOTS:
    void recordShopLabel() {
        if (m_shopLabels)
            m_shopLabels->append(m_main.item("shopButton")->property("text").toString());
    }

private Q_SLOTS:
    void initTestCase() {
        setHttpAttemptTimeout(2s);
        setVersion(QStringLiteral("1.0.0")); // what the program reads at start-up
        m_backend.setHandler([this](const TinyHttpServer::Request &r) {
            const QUrl url(QString::fromUtf8(r.path));
            if (url.path() == QLatin1String("/api") &&
                queryValue(url, "method") == QLatin1String("check-order")) {
                m_checkedOrders << queryValue(url, "order_id");
                return TinyHttpServer::Response{200, "{\"is_pay\":false}", "application/json"};
            }
            if (url.path() == QLatin1String("/sub"))
                return TinyHttpServer::Response{200, kSubscription, "application/json"};
            return TinyHttpServer::Response{200, "ok", "text/plain"};
        });
        const std::string base = m_backend.base().toStdString();
        const ojson data = serviceData(base);
        m_index = std::make_unique<PackageIndex>(data);
        QVERIFY(m_index->ok);
        qputenv("ARDO_BOOTSTRAP_DATA_FOLDER", kDataFolder);
        setUrlOpener([this](const QUrl &u) { m_opened << u; });

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        m_store->setLanguage(QStringLiteral("en_US"));
        // The service client without its start-up: it finds its addresses when asked.
        m_store->userAPI->globalState = m_store.get();
        m_store->setScreenIndex(1);
        const QString why = m_main.open(m_store.get(), {1600, 800});
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QTRY_VERIFY(m_main.shown("profilesPage"));
    }

    // Every case starts from the standard list in English in a 1600 by 800 window.
    void init() {
        resizeTo(1600, 800);
        m_store->setLanguage(QStringLiteral("en_US"));
        standardProfiles();
        showPage();
    }
    void cleanup() {
        NoticeService::instance()->dismiss();
        QTest::keyClick(m_main.window, Qt::Key_Escape); // whatever menu or dialog is left
        // A popup on its way out still takes the clicks of the next case.
        QTRY_VERIFY(!popupShown());
    }

    void cardRows_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("rightIsError");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QStringList>("symbols");
        const QString longTerm = appLocalizations().longTerm();
        QTest::newRow("paid") << QByteArray("paid") << longTerm << "Just Now" << false << "250 B / 1000 B "
                              << 0.75 << " 75.00%" << QStringList{"moreButton"};
        QTest::newRow("expired") << QByteArray("expired") << "1000 B / " + longTerm << "Expired" << true
                                 << QString() << 0.0 << QString() << QStringList{"moreButton"};
        QTest::newRow("unpaid") << QByteArray("unpaid") << "Card [Unpaid]"
                                << "Just Now" << false << QString() << 0.0 << QString()
                                << QStringList{"deleteButton", "recheckButton"};
    }
    void cardRows() {
        QFETCH(QByteArray, id);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, rightIsError);
        QFETCH(QString, usage);
        QFETCH(double, bar);
        QFETCH(QString, percent);
        QFETCH(QStringList, symbols);
        QTRY_VERIFY(card(id));
        QCOMPARE(textOf(id, "cardName"), m_store->getProfileItemById(QString::fromLatin1(id))->name());
        QCOMPARE(textOf(id, "cardLeft"), left);
        QCOMPARE(textOf(id, "cardRight"), right);
        const QColor error = Palette::instance()->property("error").value<QColor>();
        const QColor secondary = Palette::instance()->property("secondary").value<QColor>();
        QCOMPARE(part(id, "cardRight")->property("color").value<QColor>(), rightIsError ? error : secondary);
        QCOMPARE(part(id, "usageRow") != nullptr, !usage.isEmpty());
        if (!usage.isEmpty()) {
            QCOMPARE(textOf(id, "usageText"), usage);
            QCOMPARE(textOf(id, "percentText"), percent);
            QQuickItem *usageBar = part(id, "usageBar");
            QCOMPARE(usageBar->property("value").toDouble(), bar);
            QQuickItem *fill = findItem(usageBar, QStringLiteral("usageFill"));
            QVERIFY(qAbs(fill->width() / usageBar->width() - bar) < 0.01);
        }
        for (const char *symbol : {"moreButton", "deleteButton", "recheckButton"})
            QCOMPARE(part(id, symbol) != nullptr, symbols.contains(QLatin1String(symbol)));
    }

    // Only the panel, the plus and the shop button.
    void emptyList() {
        m_store->replaceAllProfile({});
        QTRY_VERIFY(m_main.shown("profilesEmpty"));
        QVERIFY(!m_main.shown("profileGrid"));
        QVERIFY(m_main.shown("addProfileButton"));
        QVERIFY(m_main.shown("shopButton"));
        QCOMPARE(m_main.item("profilesEmpty")->property("title").toString(), QStringLiteral("None"));
        standardProfiles();
        QTRY_VERIFY(card("unpaid"));
        QVERIFY(!m_main.shown("profilesEmpty"));
    }

    // The profile in use, a loading profile and a loading collection ignore taps.
    void ignoredTaps() {
        QVERIFY(m_main.click("profile:paid"));
        m_store->getProfileItemById(QStringLiteral("other"))->setIsLoading(true);
        QTRY_VERIFY(part("other", "cardCover"));
        QVERIFY(m_main.click("profile:other"));
        m_store->getProfileItemById(QStringLiteral("other"))->setIsLoading(false);
        m_store->setIsLoadingProfile(true);
        QTRY_VERIFY(m_main.shown("profilesCover"));
        QVERIFY(m_main.click("profile:other"));
        QTest::qWait(50);
        m_store->setIsLoadingProfile(false);
        QCOMPARE(m_store->usingProfileId(), QStringLiteral("paid"));
        QVERIFY(!NoticeService::instance()->isVisible());
        QVERIFY(!m_main.shown("profilesCover"));
    }

    // No bootstrap: a notice, no shop, and the button is itself again.
    void shopWithoutPrices() {
        qputenv("ARDO_BOOTSTRAP_INDEX_URLS", "http://127.0.0.1:9/simple/none/");
        // A refused connection can fail the price load within the click's own event
        // processing, so the labels are recorded as they change.
        QQuickItem *button = m_main.item("shopButton");
        QStringList labels;
        connect(button, SIGNAL(textChanged()), this, SLOT(recordShopLabel()));
        m_shopLabels = &labels;
        QVERIFY(m_main.click("shopButton"));
        QTRY_COMPARE_WITH_TIMEOUT(button->property("text").toString(), QStringLiteral("Shop"), 15000);
        disconnect(button, SIGNAL(textChanged()), this, SLOT(recordShopLabel()));
        m_shopLabels = nullptr;
        QCOMPARE(labels, (QStringList{"Loading", "Shop"}));
        QVERIFY(!m_store->isShopping());
        QVERIFY(m_main.shown("profilesPage"));
        QVERIFY(NoticeService::instance()->isVisible());
    }

    void shopOpens() {
        qputenv("ARDO_BOOTSTRAP_INDEX_URLS", m_index->page("good").toUtf8());
        QVERIFY(m_main.click("shopButton"));
        QCOMPARE(m_main.item("shopButton")->property("text").toString(), QStringLiteral("Loading"));
        // A second press while loading starts nothing more.
        QVERIFY(m_main.click("shopButton"));
        QTRY_VERIFY2_WITH_TIMEOUT(m_main.shown("subscriptionPage"),
                                  qPrintable(NoticeService::instance()->text()), 15000);
        QVERIFY(m_store->isShopping());
        QVERIFY(!m_main.item("profilesPage"));
        showPage();
        QCOMPARE(m_main.item("shopButton")->property("text").toString(), QStringLiteral("Shop"));
    }

    // Checked again with the backend, still unpaid: its payment page opens.
    void unpaidTapOpensThePayment() {
        m_opened.clear();
        m_checkedOrders.clear();
        PendingQuestion *confirm = m_store->userAPI->confirmQuestion();
        QVERIFY(m_main.click("profile:unpaid"));
        QTRY_VERIFY2_WITH_TIMEOUT(confirm->isActive(), qPrintable(NoticeService::instance()->text()), 15000);
        QCOMPARE(m_checkedOrders, QStringList{"unpaid"});
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().path(), QStringLiteral("/pay"));
        QCOMPARE(queryValue(m_opened.first(), "order_id"), QStringLiteral("unpaid"));
        QCOMPARE(queryValue(m_opened.first(), "plan_id"), QStringLiteral("pro.1"));
        QVERIFY(part("unpaid", "cardCover")); // busy while the payment is open
        QObject *dialog = m_main.window->findChild<QObject *>(QStringLiteral("confirmOrder"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(m_main.click("confirmCancel"));
        QTRY_VERIFY(!part("unpaid", "cardCover"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(m_store->usingProfileId(), QStringLiteral("paid"));
    }

    // The refresh symbol checks the order and only says it is unpaid.
    void recheckSymbol() {
        m_opened.clear();
        m_checkedOrders.clear();
        QVERIFY(clickPart("unpaid", "recheckButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_checkedOrders, QStringList{"unpaid"}, 15000);
        QTRY_COMPARE(NoticeService::instance()->text(), appLocalizations().clickToCompleteOrder());
        QVERIFY(m_opened.isEmpty());
    }

    // Another paid profile is chosen at once (the store then connects; this window
    // has no core, which the connect reports).
    void tapChoosesAnotherProfile() {
        QVERIFY(m_main.click("profile:other"));
        QCOMPARE(m_store->usingProfileId(), QStringLiteral("other"));
        QTRY_VERIFY(card("other")->property("isUsing").toBool());
        QVERIFY(!card("paid")->property("isUsing").toBool());
        QTRY_VERIFY(!m_store->isLoadingProfile());
        m_store->setUsingProfileId(QStringLiteral("paid"));
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("body");
        QTest::newRow("unpaid, cancel keeps it")
            << QByteArray("unpaid") << false << QByteArray("deleteCancel") << "[Family] Card";
        QTest::newRow("paid, confirm removes it")
            << QByteArray("expired") << true << QByteArray("deleteConfirm") << "[Expired] ";
    }
    void deleteAsksFirst() {
        QFETCH(QByteArray, id);
        QFETCH(bool, fromMenu);
        QFETCH(QByteArray, answer);
        QFETCH(QString, body);
        QTRY_VERIFY(card(id));
        if (fromMenu) {
            QVERIFY(clickPart(id, "moreButton"));
            QTRY_VERIFY(m_main.shown("menuDelete"));
            QVERIFY(m_main.click("menuDelete"));
        } else {
            QVERIFY(clickPart(id, "deleteButton"));
        }
        QObject *dialog = m_main.window->findChild<QObject *>(QStringLiteral("deleteProfileDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(m_main.item("deleteProfileText")->property("text").toString(), body);
        QVERIFY(m_store->getProfileItemById(QString::fromLatin1(id))); // nothing gone while it asks
        QVERIFY(m_main.click(answer.constData()));
        const bool removed = answer == "deleteConfirm";
        QTRY_COMPARE(m_store->getProfileItemById(QString::fromLatin1(id)) == nullptr, removed);
        QTRY_COMPARE(card(id) == nullptr, removed);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(m_store->usingProfileId(), QStringLiteral("paid"));
    }

    // The plus opens the editor for a new profile and Edit for the card's; Update
    // fetches the subscription again.
    void editorAndUpdate() {
        ProfileEditor *editor = ProfileEditor::instance();
        QVERIFY(m_main.click("addProfileButton"));
        QTRY_VERIFY(editor->isOpen());
        QVERIFY(editor->isAdding());
        editor->close();
        QTRY_VERIFY(m_main.shown("profilesPage"));

        QVERIFY(clickPart("other", "moreButton"));
        QTRY_VERIFY(m_main.shown("menuEdit"));
        QVERIFY(m_main.click("menuEdit"));
        QTRY_VERIFY(editor->isOpen());
        QVERIFY(!editor->isAdding());
        QCOMPARE(editor->name(), QStringLiteral("Other"));
        editor->close();
        QTRY_VERIFY(!popupShown());

        ProfileItem *other = m_store->getProfileItemById(QStringLiteral("other"));
        other->content = QString::fromLatin1(m_backend.base()) + QStringLiteral("/sub");
        QCOMPARE(other->nodes.size(), std::size_t(0));
        QVERIFY(clickPart("other", "moreButton"));
        QTRY_VERIFY(m_main.shown("menuUpdate"));
        QVERIFY(m_main.click("menuUpdate"));
        QTRY_COMPARE_WITH_TIMEOUT(other->nodes.size(), std::size_t(1), 10000);
        QTRY_VERIFY(!part("other", "cardCover"));
    }

    void shareCopiesTheAddress() {
        QGuiApplication::clipboard()->clear();
        QVERIFY(clickPart("other", "moreButton"));
        QTRY_VERIFY(m_main.shown("menuShare"));
        QVERIFY(m_main.click("menuShare"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:9/other"));
        QCOMPARE(NoticeService::instance()->text(), QStringLiteral("Profile copied"));
        QTRY_VERIFY(!m_main.shown("menuShare"));
    }

    // Four columns: the ninth profile's row is the third, 260 down; the last row
    // scrolls only as far as the grid goes. Revealing works as the page opens, too.
    void revealScrollsToTheRow() {
        QQuickItem *grid = sixRowsOfPlans();
        QCOMPARE(grid->property("columns").toInt(), 4);
        QCOMPARE(grid->property("scrollOffset").toReal(), 0.0);

        m_store->setProfileToReveal(m_store->getProfileItemById(QStringLiteral("n8")));
        QTRY_COMPARE(grid->property("scrollOffset").toReal(), 260.0);
        QVERIFY(!m_store->profileToReveal); // once only

        m_store->setProfileToReveal(m_store->getProfileItemById(QStringLiteral("n23")));
        const qreal most = grid->property("contentHeight").toReal() + 15 + 70 - grid->height();
        QVERIFY(most < 5 * 130);
        QTRY_COMPARE(grid->property("scrollOffset").toReal(), most);

        m_store->setScreenIndex(2);
        QTRY_VERIFY(!m_main.item("profilesPage"));
        m_store->setProfileToReveal(m_store->getProfileItemById(QStringLiteral("n5")));
        showPage();
        QTRY_COMPARE(m_main.item("profileGrid")->property("scrollOffset").toReal(), 130.0);
    }

    // Adding, refreshing, choosing and removing profiles change rows in place: the grid
    // stays where the user scrolled it (a reset threw it back to the top).
    void gridKeepsItsPlace() {
        QQuickItem *grid = sixRowsOfPlans();
        QCOMPARE(grid->property("columns").toInt(), 4);
        m_store->setProfileToReveal(m_store->getProfileItemById(QStringLiteral("n8")));
        QTRY_COMPARE(grid->property("scrollOffset").toReal(), 260.0);
        QSignalSpy resets(m_main.page<ProfilesBackend>("ProfilesBackend")->profiles(),
                          &QAbstractItemModel::modelReset);

        const auto stays = [&](const char *step) {
            nextFrame();
            QVERIFY2(qFuzzyCompare(grid->property("scrollOffset").toReal(), 260.0), step);
        };
        m_store->addProfile(makeProfile({"added", "Added", "http://127.0.0.1:9/a", 1, 10}));
        stays("add");
        QCoro::waitFor(m_store->updateProfile(m_store->getProfileItemById(QStringLiteral("n10")), true));
        stays("refresh");
        m_store->setUsingProfileId(QStringLiteral("n9"));
        stays("choose");
        m_store->removeProfile(QStringLiteral("n23"));
        stays("remove");
        m_store->notify(); // a save
        stays("save");
        QCOMPARE(m_main.page<ProfilesBackend>("ProfilesBackend")->profiles()->rowCount(), 24);
        QCOMPARE(resets.count(), 0);
    }

    // A card's cover and the grid's cover take the presses meant for what they cover:
    // no second refresh, no re-check and no delete under them.
    void coversTakeThePresses() {
        ProfileItem *unpaid = m_store->getProfileItemById(QStringLiteral("unpaid"));
        m_checkedOrders.clear();
        unpaid->setIsLoading(true);
        QTRY_VERIFY(findItem(card("unpaid"), QStringLiteral("cardCover"), true));
        clickPart("unpaid", "recheckButton");
        clickPart("unpaid", "deleteButton");
        QVERIFY(!popupShown());
        unpaid->setIsLoading(false);

        m_store->setIsLoadingProfile(true); // a profile is being connected
        QTRY_VERIFY(m_main.shown("profilesCover"));
        clickPart("unpaid", "recheckButton");
        clickPart("unpaid", "deleteButton");
        clickPart("other", "moreButton");
        QVERIFY(!popupShown());
        // A screen reader's press reaches the page's calls directly: they refuse too.
        ProfilesBackend *page = m_main.page<ProfilesBackend>("ProfilesBackend");
        page->recheckOrder(QStringLiteral("unpaid"));
        page->deleteProfile(QStringLiteral("paid"));
        m_store->setIsLoadingProfile(false);

        // Uncovered, one re-check goes through; a covered one would have arrived first.
        QVERIFY(clickPart("unpaid", "recheckButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_checkedOrders, QStringList{"unpaid"}, 15000);
        QVERIFY(m_store->getProfileItemById(QStringLiteral("paid")));
    }

    // An error notice waits to be closed below the page header: the header's plus
    // stays free to press.
    void noticeLeavesTheHeaderFree() {
        showSnack(QStringLiteral("a long error that stays until it is closed by hand"), true);
        QTRY_VERIFY(m_main.shown("noticeBar"));
        QQuickItem *notice = m_main.item("noticeBar");
        QQuickItem *add = m_main.item("addProfileButton");
        const QRectF noticeRect = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
        const QRectF addRect = add->mapRectToScene(QRectF(0, 0, add->width(), add->height()));
        QVERIFY(!noticeRect.intersects(addRect));
        QVERIFY(m_main.click("addProfileButton"));
        QTRY_VERIFY(ProfileEditor::instance()->isOpen());
        ProfileEditor::instance()->close();
    }

    // A refresh in the background shows its new figures on the card as soon as it
    // ends, not at the page's next half-minute tick.
    void backgroundRefreshShowsAtOnce() {
        const QByteArray path = "/sub?usage=1";
        m_backend.setHeaders(path, {"subscription-userinfo: upload=0; download=600; total=1000; expire=0"});
        ProfileFields f;
        f.id = QStringLiteral("due");
        f.used = 10;
        f.total = 1000;
        f.lastUpdate = QDateTime::currentDateTime().addDays(-3);
        f.updateInterval = 1;
        m_store->addProfile(std::make_unique<ProfileItem>(QString::fromLatin1(m_backend.base() + path),
                                                          QStringLiteral("Due"), ProfileContentType::remote,
                                                          f));
        QTRY_VERIFY(card("due"));
        const QString before = textOf("due", "usageText");
        QCoro::waitFor(m_store->updateAllProfile());
        QCOMPARE(m_store->getProfileItemById(QStringLiteral("due"))->used, qint64(600));
        QTRY_VERIFY_WITH_TIMEOUT(textOf("due", "usageText") != before, 2000);
        QCOMPARE(textOf("due", "cardRight"), QStringLiteral("Just Now"));
    }

    // What a screen reader finds, in the chosen language.
    void accessibleNames_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("opener");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("name");
        const QByteArray none;
        QTest::newRow("card") << "en_US" << none << QByteArray("profile:other") << "Other";
        QTest::newRow("add en") << "en_US" << none << QByteArray("addProfileButton") << "Add";
        QTest::newRow("add zh_CN") << "zh_CN" << none << QByteArray("addProfileButton") << "添加";
        QTest::newRow("shop en") << "en_US" << none << QByteArray("shopButton") << "Shop";
        QTest::newRow("shop zh_CN") << "zh_CN" << none << QByteArray("shopButton") << "购买";
        QTest::newRow("more en") << "en_US" << none << QByteArray("moreButton") << "More Operation";
        QTest::newRow("more zh_CN") << "zh_CN" << none << QByteArray("moreButton") << "更多操作";
        QTest::newRow("delete en") << "en_US" << none << QByteArray("deleteButton") << "Delete";
        QTest::newRow("delete zh_CN") << "zh_CN" << none << QByteArray("deleteButton") << "删除";
        QTest::newRow("recheck en") << "en_US" << none << QByteArray("recheckButton") << "Check Payment";
        QTest::newRow("recheck zh_CN") << "zh_CN" << none << QByteArray("recheckButton") << "检查支付";
        QTest::newRow("menu update en")
            << "en_US" << QByteArray("moreButton") << QByteArray("menuUpdate") << "Update";
        QTest::newRow("menu edit zh_CN")
            << "zh_CN" << QByteArray("moreButton") << QByteArray("menuEdit") << "编辑";
        QTest::newRow("menu share zh_CN")
            << "zh_CN" << QByteArray("moreButton") << QByteArray("menuShare") << "分享";
        QTest::newRow("dialog cancel en")
            << "en_US" << QByteArray("deleteButton") << QByteArray("deleteCancel") << "Cancel";
        QTest::newRow("dialog confirm zh_CN")
            << "zh_CN" << QByteArray("deleteButton") << QByteArray("deleteConfirm") << "确认";
    }
    void accessibleNames() {
        QFETCH(QString, language);
        QFETCH(QByteArray, opener);
        QFETCH(QByteArray, item);
        QFETCH(QString, name);
        m_store->setLanguage(language);
        if (!opener.isEmpty()) {
            QVERIFY(clickPart(opener == "deleteButton" ? "unpaid" : "other", opener.constData()));
            QTRY_VERIFY(m_main.shown(item.constData()));
        }
        QTRY_VERIFY(m_main.item(item.constData()));
        QCOMPARE(m_main.accessibleName(m_main.item(item.constData())), name);
        const QAccessible::Role role = opener == "moreButton" ? QAccessible::MenuItem : QAccessible::Button;
        QCOMPARE(m_main.accessibleRole(m_main.item(item.constData())), role);
        m_store->setLanguage(QStringLiteral("en_US"));
    }

    // Last: every state above bound without a complaint from the engine.
    void pageBindsCleanly() { QCOMPARE(m_main.qmlWarnings, QStringList()); }
};

QTEST_MAIN(ProfilesPageTest)
#include "test_profiles_page.moc"
