// The Profiles page on the real core, pressed with real mouse events: a tap on the
// second of two subscriptions connects through its node, and deleting the profile in
// use while connected, through the menu and the dialog, stops the core first and
// leaves no core process, no profile and no selection behind.
#include "linux/tunnel_connection.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/await_task.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/main_window.h"
#include "support/process_state.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"

#include <QCoroTask>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

// Sets up two subscriptions, each with one node on its own proxy server, so the connections
// counted at a proxy tell which profile carried the traffic. The store behind the window is asked
// directly for status and selection, while the actions under test go through clicks. Both tests
// share that store and window and run in declaration order: the first leaves the core running on
// the second profile, and the second starts from there.
class ProfilesEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    // Members are destroyed in reverse order, so the window goes before the store it was opened
    // with, and the store before the state folder and the servers.
    std::unique_ptr<ShadowsocksServer> m_proxy1, m_proxy2;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    MainWindow m_main;
    QString m_first, m_second;

    // The path is appended to the server's base address as it is. The result is the new profile's
    // id; initTestCase takes an empty one as a failure.
    QString addSubscription(const char *path, const char *name) {
        return addDownloadedProfile(*m_store, QString::fromLatin1(m_subscriptions->base() + path),
                                    QString::fromLatin1(name));
    }
    // Searches only below the card of this profile, so an item of the same name in another card is
    // not the one clicked.
    bool clickInCard(const QString &id, const char *name) {
        return clickItem(m_main.window, findItem(m_main.item(QStringLiteral("profile:") + id),
                                                 QString::fromLatin1(name), true));
    }

private Q_SLOTS:
    void initTestCase() {
        const QString why = m_world.prepare();
        // Checked before the reason is: a skipped world also gives a reason, which would otherwise
        // count as a failure.
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_proxy1 = std::make_unique<ShadowsocksServer>();
        m_proxy2 = std::make_unique<ShadowsocksServer>();
        QVERIFY2(m_proxy1->ok() && m_proxy2->ok(), "proxy servers did not start");
        m_subscriptions = std::make_unique<TinyHttpServer>();
        m_subscriptions->serve("/one",
                               {200, subscriptionOf({m_proxy1->outbound("node-1")}), "application/json"});
        m_subscriptions->serve("/two",
                               {200, subscriptionOf({m_proxy2->outbound("node-2")}), "application/json"});

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        const QString started = startAgreedStore(*m_store);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        m_first = addSubscription("/one", "First");
        m_second = addSubscription("/two", "Second");
        QVERIFY(!m_first.isEmpty() && !m_second.isEmpty());
        // The first profile is selected so that the tap on the second has a selection to change.
        m_store->setUsingProfileId(m_first);

        m_store->setScreenIndex(1);
        const QString opened = m_main.open(m_store.get(), {1200, 800});
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        m_main.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_main.window));
        QTRY_VERIFY(m_main.shown("profilesPage"));
    }

    void cleanupTestCase() {
        // Waits for the quit to finish while the window and servers still exist; the store is null
        // when the set-up ended early.
        if (m_store)
            QCoro::waitFor(m_store->quit());
    }

    void tapConnectsWithTheSecond() {
        QCOMPARE(m_store->coreStatus(), CoreStatus::stopped);
        QVERIFY(m_main.click(qPrintable(QStringLiteral("profile:") + m_second)));
        // The selection must have changed as soon as the click returns, whereas the core gets up
        // to 30 seconds to run.
        QCOMPARE(m_store->usingProfileId(), m_second);
        QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::running, 30000);
        QVERIFY2(m_world.corePid() > 0, qPrintable(NoticeService::instance()->text()));
        QTRY_VERIFY(!m_main.shown("profilesCover"));
        // Counts are taken just before the request, so earlier connections do not matter: with 2
        // and 5 here, the end must be 2 and 6.
        const int via1 = m_proxy1->connectionsTo(m_world.host->hostPort());
        const int via2 = m_proxy2->connectionsTo(m_world.host->hostPort());
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_proxy2->connectionsTo(m_world.host->hostPort()), via2 + 1);
        QCOMPARE(m_proxy1->connectionsTo(m_world.host->hostPort()), via1);
    }

    void deletingTheProfileInUseStopsTheCoreFirst() {
        QCOMPARE(m_store->coreStatus(), CoreStatus::running);
        const qint64 pid = m_world.corePid();
        QVERIFY(pid > 0);
        // The core is down by the time the profile leaves the list.
        std::optional<CoreStatus> statusAtRemoval;
        // Stays -1 if the signal never comes, which differs from the 0 expected when no core is
        // left.
        qint64 coreAtRemoval = -1;
        connect(m_store.get(), &GlobalProvider::allProfileChanged, this, [&] {
            // Keeps only the first change, so a later signal, sent when the core is down anyway,
            // cannot hide a removal that came too early.
            if (!statusAtRemoval) {
                statusAtRemoval = m_store->coreStatus();
                coreAtRemoval = ConnectWorld::corePid();
            }
        });
        QVERIFY(m_main.closeNotice()); // the test desktop's system-proxy warning
        QVERIFY(clickInCard(m_second, "moreButton"));
        QTRY_VERIFY(m_main.shown("menuDelete"));
        QVERIFY(m_main.click("menuDelete"));
        QTRY_VERIFY(m_main.shown("deleteConfirm"));
        QCOMPARE(m_store->coreStatus(), CoreStatus::running); // nothing happens while it asks
        QVERIFY(m_main.click("deleteConfirm"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->getProfileItemById(m_second), 15000);
        // The handler refers to this function's locals, while the store lives on after it returns.
        disconnect(m_store.get(), &GlobalProvider::allProfileChanged, this, nullptr);
        QCOMPARE(statusAtRemoval, std::optional(CoreStatus::stopped));
        QCOMPARE(coreAtRemoval, qint64(0));
        QCOMPARE(m_world.corePid(), qint64(0));
        // Asks about the process noted at the start, by its own number, apart from what corePid
        // reports.
        QTRY_VERIFY(!alive(pid));
        QCOMPARE(m_store->usingProfileId(), QString());
        QVERIFY(!m_store->usingProfile());
        QTRY_VERIFY(!m_main.item(QStringLiteral("profile:") + m_second));
        QVERIFY(m_main.item(QStringLiteral("profile:") + m_first));
        QCOMPARE(m_main.qmlWarnings, QStringList());
    }
};

// The test opens a window, so it needs the GUI application that the guiless main does not create.
QTEST_MAIN(ProfilesEndToEndTest)
#include "test_profiles_e2e.moc"
