// Subscription links from outside, end to end: this test is the running program and a
// second launch of the real Ardo_VPN (directly, or through xdg-open and a desktop file)
// hands its link over. It runs as root on X11, and as an ordinary user in a Wayland
// desktop without the traffic case (which needs a network namespace). The link opens "Add Config" filled in,
// Save downloads it from a server on loopback, the new profile connects through the real core and its node
// carries the traffic; a link that cannot be downloaded adds nothing, and a link
// received while the window is hidden brings it back a second later.
#include "platform/single_instance.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/main_window.h"
#include "support/scoped_env.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"
#include "ui/editor/profile_editor.h"
#include "ui/profiles/profiles_backend.h"
#include "ui/shell/startup.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

namespace {

// The first item under `in` that a screen reader calls `name`.
QQuickItem *findByAccessibleName(QQuickItem *in, const QString &name) {
    if (!in || !in->isVisible())
        return nullptr;
    if (MainWindow::accessibleName(in) == name)
        return in;
    for (QQuickItem *child : in->childItems())
        if (QQuickItem *found = findByAccessibleName(child, name))
            return found;
    return nullptr;
}

} // namespace

class LinkImportEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<ShadowsocksServer> m_proxy;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    QTemporaryDir m_runtime; // the private runtime folder the hand-over socket lives in
    std::unique_ptr<ScopedEnv> m_displayEnv;
    std::unique_ptr<ScopedEnv> m_runtimeEnv;
    std::unique_ptr<SingleInstance> m_instance;
    MainWindow m_main;
    ProfileEditor *m_editor = ProfileEditor::instance();

    int requestsFor(const QByteArray &path) const {
        int n = 0;
        for (const auto &r : m_subscriptions->requests())
            n += r.path == path;
        return n;
    }
    ProfileItem *profileNamed(const QString &name) const {
        for (ProfileItem *p : m_store->allProfile())
            if (p->name() == name)
                return p;
        return nullptr;
    }
    // Runs `program` to its end without blocking this event loop, which answers it.
    static void runToEnd(QProcess &process, const QString &program, const QStringList &args) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, args);
        QVERIFY2(process.waitForStarted(), qPrintable(program));
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 20000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
    void waitForAddConfig(const QByteArray &address, const QString &name) {
        QTRY_VERIFY_WITH_TIMEOUT(m_editor->isOpen(), 10000);
        QVERIFY(m_editor->isAdding());
        QCOMPARE(m_editor->address(), QString::fromLatin1(address));
        QCOMPARE(m_editor->name(), name);
        QTRY_VERIFY(m_main.shown("editProfilePage"));
        QCOMPARE(m_main.item("editProfilePage")->property("title").toString(), QStringLiteral("Add Config"));
        QCOMPARE(m_main.item("addressFieldInput")->property("text").toString(), QString::fromLatin1(address));
        QCOMPARE(m_store->screenIndex(), 1);
    }

private Q_SLOTS:
    void initTestCase() {
        // Everything but the traffic runs as any user; an ordinary user's run leaves the
        // traffic case out (see tests.cmake).
        const QString why = m_world.prepare(geteuid() == 0 ? ConnectWorld::Reach::namespaceHost
                                                           : ConnectWorld::Reach::loopback);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_proxy = std::make_unique<ShadowsocksServer>();
        QVERIFY2(m_proxy->ok(), "the proxy server did not start");
        m_subscriptions = std::make_unique<TinyHttpServer>();
        m_subscriptions->serve("/sub?token=a+b",
                               {200, subscriptionOf({m_proxy->outbound("linked-node")}), "application/json"});

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        const QString started = startAgreedStore(*m_store);
        QVERIFY2(started.isEmpty(), qPrintable(started));

        // This process is the running program; later launches find it through here.
        // They still reach the Wayland compositor, whose socket is named relative to the
        // session's runtime folder.
        const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (!display.isEmpty() && !display.startsWith(QLatin1Char('/')))
            m_displayEnv = std::make_unique<ScopedEnv>(
                "WAYLAND_DISPLAY",
                QFile::encodeName(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(display)));
        m_runtimeEnv = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_instance = std::make_unique<SingleInstance>(singleInstanceName());
        QVERIFY(m_instance->claim({}));
        receiveLaunches(*m_instance, this);

        const QString opened = m_main.open(m_store.get(), {1200, 800});
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
    }

    void cleanupTestCase() {
        m_editor->close();
        if (m_store)
            QCoro::waitFor(m_store->quit());
    }

    void secondLaunchOpensAddConfig() {
        const QByteArray address = m_subscriptions->base() + "/sub?token=a+b";
        QProcess second;
        runToEnd(second, QStringLiteral(ARDO_PROGRAM), {linkTo(address, "Linked")});
        waitForAddConfig(address, QStringLiteral("Linked"));
        QCOMPARE(requestsFor("/sub?token=a+b"), 0); // nothing before Save
    }

    void saveAddsTheProfile() {
        QVERIFY(m_main.click("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_editor->isOpen(), 15000);
        QCOMPARE(requestsFor("/sub?token=a+b"), 1);
        ProfileItem *added = profileNamed(QStringLiteral("Linked"));
        QVERIFY2(added, qPrintable(NoticeService::instance()->text()));
        QCOMPARE(m_store->allProfile().size(), size_t(1));
        QVERIFY(m_main.page<ProfilesBackend>("ProfilesBackend")->profiles()->rowOf(added->id()) >= 0);
        // The Profiles page shows it, named for screen readers by the profile's name.
        QTRY_VERIFY(m_main.shown("profilesPage"));
        QTRY_VERIFY(findByAccessibleName(m_main.item("profilesPage"), QStringLiteral("Linked")));
    }

    void tappedProfileCarriesTheTraffic() {
        if (!m_world.host)
            QSKIP("needs root for the network namespace");
        ProfileItem *added = profileNamed(QStringLiteral("Linked"));
        QVERIFY(added);
        m_main.page<ProfilesBackend>("ProfilesBackend")->tapProfile(added->id());
        QTRY_COMPARE_WITH_TIMEOUT(m_store->coreStatus(), CoreStatus::running, 30000);
        QCOMPARE(m_store->usingProfileId(), added->id());
        const int before = m_proxy->connectionsTo(m_world.host->hostPort());
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_proxy->connectionsTo(m_world.host->hostPort()), before + 1);
    }

    void failedDownloadAddsNothing() {
        const QByteArray address = m_subscriptions->base() + "/gone";
        QProcess second;
        runToEnd(second, QStringLiteral(ARDO_PROGRAM), {linkTo(address, "Gone")});
        waitForAddConfig(address, QStringLiteral("Gone"));
        QVERIFY(m_main.click("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_editor->isOpen(), 15000);
        QCOMPARE(requestsFor("/gone"), 1);
        QCOMPARE(m_store->allProfile().size(), size_t(1));
        QVERIFY(!profileNamed(QStringLiteral("Gone")));
        NoticeService::instance()->dismiss();
    }

    // A link reaching the running program while its window is hidden (from this
    // launch's own arguments, as the desktop's scheme handler may deliver it).
    void hiddenWindowComesBack() {
        WindowController::instance()->hideWindow();
        QTRY_VERIFY(!m_main.window->isVisible());
        QSignalSpy shown(m_main.window, &QWindow::visibleChanged);
        QElapsedTimer clock;
        clock.start();
        const QByteArray address = m_subscriptions->base() + "/later";
        WindowController::instance()->receiveArguments({linkTo(address, "Later")});
        QVERIFY(m_editor->isOpen());
        QVERIFY(!m_main.window->isVisible());
        QVERIFY(shown.wait(5000));
        QVERIFY(m_main.window->isVisible());
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        waitForAddConfig(address, QStringLiteral("Later"));
        QVERIFY(m_main.click("backButton"));
        QTRY_VERIFY(!m_editor->isOpen());
        QCOMPARE(requestsFor("/later"), 0);
    }

    // The desktop's way: xdg-open finds the handler of the scheme in a desktop file
    // and starts it, and that launch hands the link over.
    void xdgOpenReachesTheRunningProgram() {
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (xdgOpen.isEmpty() || xdgMime.isEmpty())
            QSKIP("xdg-open or xdg-mime is not installed (Debian package xdg-utils)");
        QTemporaryDir data, config;
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("applications")));
        QFile desktop(data.filePath(QStringLiteral("applications/ardo-vpn-test.desktop")));
        QVERIFY(desktop.open(QIODevice::WriteOnly));
        QFile shipped(QStringLiteral(ARDO_DESKTOP_FILE));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        // The shipped entry, started from the build tree.
        QByteArray entry = shipped.readAll();
        entry.replace("Exec=Ardo_VPN ", "Exec=" + QFile::encodeName(QStringLiteral(ARDO_PROGRAM)) + ' ');
        QVERIFY(entry.contains("Exec=/"));
        desktop.write(entry);
        desktop.close();
        const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // No desktop session: xdg-open then reads the desktop files itself.
        const ScopedEnv desktopName("XDG_CURRENT_DESKTOP", QByteArray());
        const ScopedEnv session("DESKTOP_SESSION", QByteArray());
        QProcess mime;
        runToEnd(mime, xdgMime,
                 {QStringLiteral("default"), QStringLiteral("ardo-vpn-test.desktop"),
                  QStringLiteral("x-scheme-handler/clash")});
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                              QStringLiteral("x-scheme-handler/clash")});
        QVERIFY(query.waitForFinished(10000));
        if (query.readAllStandardOutput().trimmed() != "ardo-vpn-test.desktop")
            QSKIP("xdg-mime cannot set a scheme handler here");

        const QByteArray address = m_subscriptions->base() + "/desk";
        QProcess open;
        runToEnd(open, xdgOpen, {linkTo(address, "Desk")});
        waitForAddConfig(address, QStringLiteral("Desk"));
        QVERIFY(m_main.click("backButton"));
        QTRY_VERIFY(!m_editor->isOpen());
    }

    void pagesBindCleanly() { QCOMPARE(m_main.qmlWarnings, QStringList()); }
};

QTEST_MAIN(LinkImportEndToEndTest)
#include "test_link_import_e2e.moc"
