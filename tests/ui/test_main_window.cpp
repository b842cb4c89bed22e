// The real main window under the virtual display, driven by real mouse events: the
// navigation by width (and the first layout without animation), the Nodes
// destination following the core's status, the settings that ask before they change,
// the consent dialog, where notices sit, and what a screen reader is told.
#include "l10n/app_localizations.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/main_window.h"
#include "support/temp_state.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

// Qt Test runs these slots in the order they are declared, and they share one window and one
// store. What a slot leaves behind (width, screen, core status, language) is where the next one
// starts, so moving a slot can change its result: the first layout can only be seen before
// anything resizes the window.
class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempState> m_state;
    // Members are destroyed in reverse order, so m_main goes before the store whose raw pointer it
    // was given in open().
    std::unique_ptr<GlobalProvider> m_store;
    MainWindow m_main;

    // Resizing a window is a request that the platform answers later. Waiting for the window and
    // then for its content item means that what follows is measured against the new size.
    void resizeTo(int width) {
        m_main.window->resize(width, 800);
        QTRY_COMPARE(m_main.window->width(), width);
        QTRY_COMPARE(m_main.window->contentItem()->width(), qreal(width));
        QTRY_COMPARE(m_main.window->contentItem()->height(), 800.0);
    }
    // The item is looked up again on each call, so the QTRY macros, which evaluate their
    // expression repeatedly, see the width move while the rail animates.
    qreal railWidth() { return m_main.item("navRail")->width(); }
    qreal barHeight() { return m_main.item("bottomBar")->height(); }

private Q_SLOTS:
    void initTestCase() {
        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        // Later tests compare English labels such as Start, Home and Agree, so the language must
        // not depend on the machine.
        m_store->setLanguage(QStringLiteral("en_US"));
        // open() answers with an empty string on success and otherwise with the reason, which
        // QVERIFY2 prints. The width of 1600 lies above the 1501 from which the rail is extended,
        // as firstLayoutDoesNotAnimate expects.
        const QString why = m_main.open(m_store.get(), {1600, 800});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Runs after each test and each data row, so a notice raised by one is not taken for the
    // notice of the next.
    void cleanup() { NoticeService::instance()->dismiss(); }

    // Started wide, the extended rail is there at once: no slide on the first layout.
    void firstLayoutDoesNotAnimate() {
        // Compared at once and not with QTRY: waiting would also pass for a slide that merely
        // ended in the right place.
        QCOMPARE(m_main.window->property("layoutProgress").toReal(), 1.0);
        QCOMPARE(railWidth(), 250.0);
        QCOMPARE(barHeight(), 0.0);
        QVERIFY(m_main.shown("themeSwitch"));
    }

    // The rows sit on both sides of each limit: 1000 and 1001 for the bar, 1500 and 1501 for the
    // labels. They run in order in the same window, so each also tests the change from the width
    // before it; the last goes from the extended rail straight to the bar.
    void navigationFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("rail");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("themeSwitch");
        QTest::newRow("1000: bottom bar") << 1000 << 0.0 << true << false;
        QTest::newRow("1001: symbols only") << 1001 << 80.0 << false << false;
        QTest::newRow("1500: symbols only") << 1500 << 80.0 << false << false;
        QTest::newRow("1501: labels and theme switch") << 1501 << 250.0 << false << true;
        QTest::newRow("900: bottom bar again") << 900 << 0.0 << true << false;
    }
    void navigationFollowsTheWidth() {
        QFETCH(int, width);
        QFETCH(qreal, rail);
        QFETCH(bool, bar);
        QFETCH(bool, themeSwitch);
        resizeTo(width);
        // The switch between bar and rail takes a second.
        QTRY_COMPARE_WITH_TIMEOUT(railWidth(), rail, 3000);
        // Bar and rail exclude each other: at 1000 the rail is 0 and the bar 80, at 1001 the rail
        // is 80 and the bar 0.
        QTRY_COMPARE_WITH_TIMEOUT(barHeight(), bar ? 80.0 : 0.0, 3000);
        QCOMPARE(m_main.shown("themeSwitch"), themeSwitch);
        // The brightness button stands in for the theme switch on the narrow rail. At 1001 there
        // is no switch and the rail is 80, so it shows; at 1000 the rail is 0 and at 1501 the
        // switch is there, so it does not.
        QCOMPARE(m_main.shown("brightnessButton"), !themeSwitch && rail > 0);
        // A destination is pressed where it is shown, rail or bar.
        QVERIFY(m_main.click("destination2"));
        QTRY_COMPARE(m_store->screenIndex(), 2);
        // Going back to screen 0 makes the next press of destination2 a real change and leaves the
        // dashboard open for the tests that start by expecting it.
        QVERIFY(m_main.click("destination0"));
        QTRY_COMPARE(m_store->screenIndex(), 0);
    }

    void nodesAndConnectionsOnlyWhileRunning_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("page");
        QTest::newRow("nodes") << "destination3"
                               << "nodesPage";
        QTest::newRow("connections") << "destination4"
                                     << "connectionsPage";
    }
    void nodesAndConnectionsOnlyWhileRunning() {
        QFETCH(QString, destination);
        QFETCH(QString, page);
        resizeTo(1200);
        // The width before may have shown the bar, so the rail must finish growing before anything
        // in it is looked for or clicked.
        QTRY_COMPARE_WITH_TIMEOUT(railWidth(), 80.0, 3000);
        QVERIFY(!m_main.item(destination));
        m_store->setCoreStatus(CoreStatus::running);
        // The destination is created only when the status changes. It needs its place in the
        // layout before a click can be aimed at it.
        QTRY_VERIFY(m_main.laidOut(qPrintable(destination)));
        QVERIFY(m_main.click(qPrintable(destination)));
        QTRY_VERIFY(m_main.shown(qPrintable(page)));
        m_store->setCoreStatus(CoreStatus::stopped);
        // No waiting here: the store itself leaves the vanishing screen inside setCoreStatus().
        // The window follows through its bindings, which is why the page is waited for below.
        QCOMPARE(m_store->screenIndex(), 0);
        QTRY_VERIFY(m_main.shown("dashboardPage"));
        QTRY_VERIFY(!m_main.item(destination));
        QVERIFY(!m_main.item(page)); // a page not shown does not exist
    }

    // Relies on the test before it having left the core stopped and the first screen open.
    void stoppedDashboard() {
        QCOMPARE(m_store->screenIndex(), 0);
        for (const char *cell : {"uploadCell", "downloadCell", "memoryCell", "linksCell"})
            QCOMPARE(m_main.item(cell)->property("valueText").toString(), QStringLiteral("-"));
        QVERIFY(m_main.shown("remoteStopped"));
        QVERIFY(!m_main.shown("speedGraph"));
    }

    // The mode selector ignores a choice while the core is stopped and takes it while
    // it runs (the choice is made synchronously up to the control API's request).
    void modeSelectorOnlyWhileRunning() {
        QCOMPARE(m_store->screenIndex(), 0);
        QCOMPARE(m_store->routeType(), ClashModeType::rules);
        QVERIFY(m_main.click("mode2"));
        QCOMPARE(m_store->routeType(), ClashModeType::rules);
        // The button must not check itself when clicked: mode0 stays checked because the stored
        // route type is still rules.
        QVERIFY(m_main.item("mode0")->property("checked").toBool());
        m_store->setCoreStatus(CoreStatus::running);
        QVERIFY(m_main.click("mode2"));
        QCOMPARE(m_store->routeType(), ClashModeType::direct);
        QTRY_VERIFY(m_main.item("mode2")->property("checked").toBool());
        QVERIFY(!m_main.item("mode0")->property("checked").toBool());
        // The store is shared, so both the status and the route type are put back for the tests
        // that follow.
        m_store->setCoreStatus(CoreStatus::stopped);
        m_store->setRouteType(ClashModeType::rules);
    }

    // Busy (a profile loading or the core starting): pressing does nothing at all.
    // Otherwise it leaves the shop and connects; with no profile that says so.
    void connectControlWhileBusy() {
        m_store->setScreenIndex(0);
        QTRY_VERIFY(m_main.shown("connectButton"));
        // Shopping serves as the marker: a press that gets through clears it, so it shows whether
        // the press had an effect.
        m_store->setIsShopping(true);
        m_store->setIsLoadingProfile(true);
        QTRY_COMPARE(m_main.item("connectButton")->property("label").toString(), QStringLiteral("Loading"));
        QVERIFY(m_main.click("connectButton"));
        // Something that must not happen cannot be waited for. The short pause gives a queued
        // reaction time to run before the checks.
        QTest::qWait(50);
        QVERIFY(m_store->isShopping());
        QVERIFY(!NoticeService::instance()->isVisible());
        m_store->setIsLoadingProfile(false);
        QTRY_COMPARE(m_main.item("connectButton")->property("label").toString(), QStringLiteral("Start"));
        QVERIFY(m_main.click("connectButton"));
        QTRY_VERIFY(!m_store->isShopping());
        QTRY_COMPARE(NoticeService::instance()->text(), appLocalizations().noProfile());
        QCOMPARE(m_store->screenIndex(), 1); // to the profiles
        m_store->setScreenIndex(0);
    }

    void ipv6AsksFirst_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("on");
        QTest::newRow("cancel leaves it off") << QByteArray("ipv6Cancel") << false;
        QTest::newRow("confirm switches it on") << QByteArray("ipv6Confirm") << true;
    }
    void ipv6AsksFirst() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, on);
        // The store outlives the row, so each one starts with IPv6 off whatever the row before it
        // stored.
        m_store->setProxyIpv6(false);
        m_store->setScreenIndex(2);
        QTRY_VERIFY(m_main.shown("coreSettingsHeader"));
        // The section may be open or closed on arrival. Its header is clicked only when the switch
        // is hidden, so both cases end with the switch in view.
        if (!m_main.shown("ipv6Switch"))
            QVERIFY(m_main.click("coreSettingsHeader"));
        QTRY_VERIFY(m_main.shown("ipv6Switch"));
        QVERIFY(m_main.click("ipv6Switch"));
        // A Qt Quick popup is a QObject and not an item, so it is found by name among the window's
        // child objects.
        QObject *dialog = m_main.window->findChild<QObject *>(QStringLiteral("ipv6Dialog"));
        QVERIFY(dialog);
        // A popup reports opened only when its enter transition is over, so the click below does
        // not chase a moving button.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(!m_store->proxyIpv6()); // nothing changes while it asks
        // The switch shows the stored value and not the click, so it stays off until the question
        // is answered.
        QVERIFY(!m_main.item("ipv6Switch")->property("checked").toBool());
        QVERIFY(m_main.click(answer.constData()));
        // visible turns false once the exit transition has ended; only then is the switch free to
        // be clicked again.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(m_store->proxyIpv6(), on);
        QCOMPARE(m_main.item("ipv6Switch")->property("checked").toBool(), on);
        // Switching off needs no question.
        if (on) {
            QVERIFY(m_main.click("ipv6Switch"));
            QTRY_VERIFY(!m_store->proxyIpv6());
        }
    }

    void tunModeOnlyWithTun() {
        m_store->setScreenIndex(2);
        QTRY_VERIFY(m_main.shown("tunSwitch"));
        // A mode is chosen while TUN is off, to show that switching TUN on and off again neither
        // resets nor loses it.
        m_store->setTunMode(QStringLiteral("fake-ip"));
        m_store->setEnabledTun(false);
        QTRY_VERIFY(!m_main.shown("tunModeRow"));
        QVERIFY(m_main.click("tunSwitch"));
        QTRY_VERIFY(m_store->enabledTun());
        QTRY_VERIFY(m_main.shown("tunModeRow"));
        QCOMPARE(m_main.item("tunModeBox")->property("currentText").toString(), QStringLiteral("fake-ip"));
        QVERIFY(m_main.click("tunSwitch"));
        QTRY_VERIFY(!m_store->enabledTun());
        QCOMPARE(m_store->tunMode(), QStringLiteral("fake-ip"));
    }

    // The closed face shows the stored text; choosing English stores en_US.
    void languageFromAPlatformText() {
        m_store->setLanguage(QStringLiteral("zh_Hans_CN"));
        m_store->setScreenIndex(2);
        QTRY_VERIFY(m_main.shown("languageBox"));
        QQuickItem *box = m_main.item("languageBox");
        // displayText is what the closed box paints, and it may be a text that no entry of the
        // list has.
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("zh_Hans_CN"));
        QVERIFY(m_main.click("languageBox"));
        QObject *popup = box->property("popup").value<QObject *>();
        // The keys below are meant for the list, so it must be fully open first.
        QTRY_VERIFY(popup->property("opened").toBool());
        // The third item is English; pick it with the keyboard as a user would.
        QTest::keyClick(m_main.window, Qt::Key_Down);
        QTest::keyClick(m_main.window, Qt::Key_Down);
        // Three presses for the third item: the highlight starts before the first entry and moves
        // to index 0, 1 and 2.
        QTest::keyClick(m_main.window, Qt::Key_Down);
        QTest::keyClick(m_main.window, Qt::Key_Return);
        QTRY_COMPARE(m_store->language(), QStringLiteral("en_US"));
        QTRY_COMPARE(box->property("displayText").toString(), QStringLiteral("en_US"));
        // The accessible name of another item shows that the choice reached the whole window and
        // not just the box.
        QCOMPARE(m_main.accessibleName(m_main.item("destination0")), QStringLiteral("Home"));
    }

    void consentByClicks_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("cancel") << QByteArray("consentCancel") << false;
        QTest::newRow("agree") << QByteArray("consentAgree") << true;
    }
    void consentByClicks() {
        QFETCH(QByteArray, button);
        QFETCH(bool, agreed);
        // The agree row leaves the consent stored, so it is withdrawn before each question.
        m_store->setAgreePrivacyPolicy(false);
        // A QCoro task starts running when it is called and stops at its first real wait. The
        // dialog can therefore be answered below while the unfinished task is kept here.
        auto answer = m_store->requiredVPNPermission();
        QObject *dialog = m_main.window->findChild<QObject *>(QStringLiteral("consentDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(m_main.item("consentAgree")->property("text").toString(), QStringLiteral("Agree"));
        QVERIFY(m_main.click(button.constData()));
        // waitFor() runs the event loop until the task has finished. A task can only be moved, not
        // copied, hence std::move.
        QCOMPARE(QCoro::waitFor(std::move(answer)), agreed);
        QCOMPARE(m_store->agreePrivacyPolicy(), agreed);
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void noticePlacement_data() {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<bool>("isWarning");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<bool>("closable");
        QTest::newRow("error") << true << false << true << true;
        QTest::newRow("warning") << false << true << true << true;
        QTest::newRow("plain") << false << false << false << false;
    }
    // The text carries markup on purpose: its accessible name must come back with the tags as
    // plain characters, since a notice may quote a server.
    void noticePlacement() {
        QFETCH(bool, isError);
        QFETCH(bool, isWarning);
        QFETCH(bool, trailing);
        QFETCH(bool, closable);
        showSnack(QStringLiteral("<b>from a server</b>"), isError, isWarning);
        QTRY_VERIFY(m_main.shown("noticeBar"));
        QQuickItem *bar = m_main.item("noticeBar");
        const qreal centre = bar->x() + bar->width() / 2;
        // Errors and warnings end 16 from the right edge, so in a window 1200 wide the bar ends at
        // 1184. A plain notice is centred, at 600 there; the tolerance below 1 allows for half
        // pixels.
        const qreal windowCentre = m_main.window->width() / 2.0;
        if (trailing)
            QCOMPARE(bar->x() + bar->width(), m_main.window->width() - 16.0);
        else
            QVERIFY(qAbs(centre - windowCentre) < 1.0);
        QCOMPARE(m_main.shown("noticeClose"), closable);
        QCOMPARE(m_main.accessibleName(bar), QStringLiteral("<b>from a server</b>"));
    }

    // What a screen reader finds, in the chosen language.
    void accessibleNames_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        // The role column is an int, so the QAccessible enum values are converted before they go
        // into the table.
        const int button = QAccessible::Button, tab = QAccessible::PageTab;
        QTest::newRow("connect en") << "en_US" << 0 << QByteArray("connectButton") << "Start" << button;
        QTest::newRow("connect zh_CN") << "zh_CN" << 0 << QByteArray("connectButton") << "启动" << button;
        QTest::newRow("connect zh_HK") << "zh_HK" << 0 << QByteArray("connectButton") << "啟動" << button;
        QTest::newRow("home en") << "en_US" << 0 << QByteArray("destination0") << "Home" << tab;
        QTest::newRow("settings zh_CN") << "zh_CN" << 0 << QByteArray("destination2") << "设置" << tab;
        QTest::newRow("proxy mode zh_HK")
            << "zh_HK" << 0 << QByteArray("mode1") << "全域" << int(QAccessible::RadioButton);
        QTest::newRow("close en") << "en_US" << 0 << QByteArray("closeButton") << "Close" << button;
        QTest::newRow("close zh_CN") << "zh_CN" << 0 << QByteArray("closeButton") << "关闭" << button;
        QTest::newRow("ipv6") << "en_US" << 2 << QByteArray("ipv6Switch") << "IPv6"
                              << int(QAccessible::CheckBox);
        QTest::newRow("copy id en") << "en_US" << 2 << QByteArray("copyUserIdButton") << "Copy User ID"
                                    << button;
        QTest::newRow("copy id zh_HK")
            << "zh_HK" << 2 << QByteArray("copyUserIdButton") << "複製用戶 ID" << button;
        QTest::newRow("clean zh_HK") << "zh_HK" << 2 << QByteArray("cleanButton") << "清除快取" << button;
    }
    void accessibleNames() {
        QFETCH(QString, language);
        QFETCH(int, screen);
        QFETCH(QByteArray, item);
        QFETCH(QString, name);
        QFETCH(int, role);
        // At 1200 the rail is shown, so the destinations are looked up in the same layout for
        // every row.
        resizeTo(1200);
        m_store->setLanguage(language);
        m_store->setScreenIndex(screen);
        // The IPv6 switch lies in the section that can be closed, so screen 2 is opened up before
        // its items are looked for.
        if (screen == 2 && !m_main.shown("ipv6Switch"))
            QVERIFY(m_main.click("coreSettingsHeader"));
        QTRY_VERIFY(m_main.item(item.constData()));
        QCOMPARE(m_main.accessibleName(m_main.item(item.constData())), name);
        QCOMPARE(int(m_main.accessibleRole(m_main.item(item.constData()))), role);
        // Puts back the English that the rest of the class assumes.
        m_store->setLanguage(QStringLiteral("en_US"));
    }

    // Last: every page shown above bound without a complaint from the engine.
    void pagesBindCleanly() { QCOMPARE(m_main.qmlWarnings, QStringList()); }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
