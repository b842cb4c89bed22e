// The tunnel manager with the real core, through the real channel: traffic through
// the mixed inbound reaches the test's own host via a real proxy server; refused
// starts carry the core's own text; stops are prompt and bounded; no core outlives
// its run.
#include "base/constants.h"
#include "base/utils.h"
#include "core/runner/assets.h"
#include "core/runner/platform_channel.h"
#include "l10n/app_localizations.h"
#include "linux/native_channel_handler.h"
#include "linux/tunnel_connection.h"
#include "platform/method_channel.h"
#include "profiles/template.h"
#include "settings/core_path.h"
#include "state/notice_service.h"
#include "support/await_task.h"
#include "support/connect_world.h"
#include "support/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_state.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ardo;
using namespace ardo::test;

namespace {

constexpr const char *kHostMode = "--as-host";
// Child mode: end the core a pid file names, as a front-end's start does; prints
// "ended" or "kept".
constexpr const char *kEndLeftoverMode = "--end-leftover";

// A configuration for a stand-in leftover core: a mixed inbound on a free port.
QString leftoverConfig(const QString &dir) {
    QFile config(dir + QStringLiteral("/leftover.json"));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral(R"({"inbounds":[{"type":"mixed","listen":"127.0.0.1","listen_port":%1}]})")
                     .arg(getUnusedPort())
                     .toUtf8());
    config.close();
    config.setPermissions(config.permissions() | QFileDevice::ReadOther);
    return config.fileName();
}

ChannelReply call(const QString &method, const QVariant &argument = {}) {
    return QCoro::waitFor(MethodChannel::native()->invokeMethod(method, argument));
}

QString callText(const QString &method, const QVariant &argument = {}) {
    const ChannelReply reply = call(method, argument);
    return reply.isValue() ? reply.value.toString() : QStringLiteral("<not a value>");
}

} // namespace

class TunnelCoreTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<ShadowsocksServer> m_proxy;
    NetnsHost *m_host = nullptr;
    std::unique_ptr<TempState> m_state;

    QString config(bool mixed = true) {
        const QString cache = paths::groupDir() + QStringLiteral("/cache.db");
        if (!QFile::exists(cache)) {
            QFile::copy(kCoreCacheSeed, cache);
            QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        nlohmann::ordered_json outbounds = nlohmann::ordered_json::array({m_proxy->outbound()});
        const auto c =
            buildTemplate(cache, QStringLiteral("127.0.0.1:%1").arg(getUnusedPort()), uuidWithoutBash(),
                          ClashModeType::rules, mixed, false, IPRoute::none, outbounds, false);
        return QString::fromStdString(c.dump());
    }

    QVariantMap startArgs(const QString &text) { return {{QStringLiteral("config"), text}}; }

    // The running core's pid, or 0 with the host's answer in m_lastRefusal.
    qint64 startRunningCore() {
        m_lastRefusal = callText(QStringLiteral("startCore"), startArgs(config()));
        if (m_lastRefusal != QLatin1String("true"))
            return 0;
        m_lastRefusal.clear();
        return host::TunnelConnection::shared()->corePid();
    }
    QString m_lastRefusal;

private Q_SLOTS:
    void initTestCase() {
        // The world points latency tests at the host; with the single node used here
        // the configuration has no latency group, so only the test's requests reach it.
        const QString why = m_world.prepare();
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_host = m_world.host.get();
        m_proxy = std::make_unique<ShadowsocksServer>();
        QVERIFY2(m_proxy->ok(), m_proxy->log().constData());
        setDirectPort(getUnusedPort());
    }

    void init() {
        m_state = std::make_unique<TempState>();
        QCOMPARE(callText(QStringLiteral("installProfile")), QStringLiteral("true"));
    }

    void cleanup() {
        const qint64 pid = host::TunnelConnection::shared()->corePid();
        callText(QStringLiteral("stopCore"));
        if (pid)
            QTRY_VERIFY(!alive(pid));
        QCOMPARE(host::TunnelConnection::shared()->status(), host::TunnelStatus::disconnected);
        QVERIFY(!QFile::exists(host::TunnelConnection::pidFilePath()));
        setDelayDuration(std::chrono::milliseconds(1000));
        m_state.reset();
    }

    void cleanupTestCase() {
        m_host = nullptr;
        m_world.host.reset();
        m_proxy.reset();
        m_world.ruleSets.reset();
    }

    void startCarriesTrafficAndStopLeavesNoProcess() {
        const qint64 pid = startRunningCore();
        QVERIFY2(pid > 0, qPrintable(callText(QStringLiteral("check_network_is_running"))));
        QCOMPARE(callText(QStringLiteral("check_network_is_running")), QStringLiteral("running"));
        QVERIFY(m_world.ruleSets->downloads() >= 2); // the core loaded its rule sets from the test server
        // The configuration went over stdin: nothing of it is in the group directory.
        for (const QString &name : QDir(paths::groupDir()).entryList(QDir::Files))
            QVERIFY2(!name.endsWith(QLatin1String(".json")) || name == QLatin1String("tunnel_profiles.json"),
                     qPrintable(name));

        const int before = m_proxy->connectionsTo(m_host->hostPort());
        const int served = m_host->requestCount();
        QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
        QTRY_VERIFY(m_host->requestCount() > served);
        QTRY_VERIFY2(m_proxy->connectionsTo(m_host->hostPort()) > before,
                     m_proxy->log().right(2000).constData());

        QCOMPARE(callText(QStringLiteral("stopCore")), QStringLiteral("true"));
        QVERIFY(!alive(pid));
        QCOMPARE(callText(QStringLiteral("check_network_is_running")), QStringLiteral("stopped"));
        QVERIFY(!QFile::exists(host::TunnelConnection::pidFilePath()));
    }

    void refusedStartCarriesCoreText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("coreSays");
        QTest::newRow("unknown field")
            << QStringLiteral(R"({"bogus":1})") << QStringLiteral("unknown field \"bogus\"");
        QTest::newRow("not json") << QStringLiteral("not json") << QStringLiteral("decode config at stdin");
        QTest::newRow("port in use") << QStringLiteral(R"({"inbounds":[{"type":"mixed","listen":"127.0.0.1",)"
                                                       R"("listen_port":%1}]})")
                                     << QStringLiteral("address already in use");
    }

    void refusedStartCarriesCoreText() {
        QFETCH(QString, text);
        QFETCH(QString, coreSays);
        QTcpServer occupied;
        QVERIFY(occupied.listen(QHostAddress::LocalHost));
        if (text.contains(QLatin1String("%1")))
            text = text.arg(occupied.serverPort());

        PlatformChannel channel;
        const QString message = waitError(channel.startCore(text));
        QVERIFY2(message.startsWith(appLocalizations().failedToStartCore() +
                                    QLatin1String("\nFailed to load profile: ")),
                 qPrintable(message));
        QVERIFY2(message.contains(coreSays), qPrintable(message));
        QCOMPARE(host::TunnelConnection::shared()->status(), host::TunnelStatus::disconnected);
        // The core's own output is kept for diagnostics, readable only by the user.
        QFile log(host::TunnelConnection::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("FATAL"));
        QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void stopTiming_data() {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::newRow("core ends on SIGTERM") << false;
        QTest::newRow("core ignores SIGTERM") << true;
    }

    void stopTiming() {
        QFETCH(bool, ignoresTerm);
        const auto pause = std::chrono::milliseconds(200);
        setDelayDuration(pause);
        const qint64 pid = startRunningCore();
        QVERIFY(pid > 0);
        if (ignoresTerm)
            ::kill(pid_t(pid), SIGSTOP); // a stopped process cannot act on SIGTERM

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(callText(QStringLiteral("stopCore")), QStringLiteral("true"));
        const qint64 elapsed = timer.elapsed();
        if (ignoresTerm) {
            // Six pauses (timers are coarse), then the core is killed.
            QVERIFY2(elapsed >= 6 * pause.count() * 9 / 10, qPrintable(QString::number(elapsed)));
            QVERIFY2(elapsed < 6 * pause.count() + 3000, qPrintable(QString::number(elapsed)));
        } else {
            QVERIFY2(elapsed < 6 * pause.count(), qPrintable(QString::number(elapsed)));
        }
        QVERIFY(!alive(pid));
        QCOMPARE(host::TunnelConnection::shared()->status(), host::TunnelStatus::disconnected);
        // Already disconnected: answered without waiting.
        timer.restart();
        QCOMPARE(callText(QStringLiteral("stopCore")), QStringLiteral("true"));
        QVERIFY(timer.elapsed() < pause.count());
    }

    void coreKilledFromOutsideIsSeen() {
        const qint64 pid = startRunningCore();
        QVERIFY(pid > 0);
        QSignalSpy changes(host::TunnelConnection::shared(), &host::TunnelConnection::statusChanged);
        ::kill(pid_t(pid), SIGKILL);
        QTRY_COMPARE(callText(QStringLiteral("check_network_is_running")), QStringLiteral("stopped"));
        QCOMPARE(changes.last().first().value<host::TunnelStatus>(), host::TunnelStatus::disconnected);
        QVERIFY(!alive(pid)); // reaped, not a zombie
        QVERIFY(!QFile::exists(host::TunnelConnection::pidFilePath()));
    }

    void systemProxyUnavailableKeepsMixedInbound_data() {
        QTest::addColumn<QByteArray>("sudoUser");
        QTest::addColumn<bool>("emptyPath");
        // root without SUDO_USER, and no desktop tool: dropped before the start;
        // a user whose desktop settings cannot be written: dropped after the core refused.
        QTest::newRow("root without SUDO_USER") << QByteArray() << false;
        QTest::newRow("no gsettings or kwriteconfig") << QByteArrayLiteral("nobody") << true;
        QTest::newRow("core refuses the system proxy") << QByteArrayLiteral("nobody") << false;
    }

    void systemProxyUnavailableKeepsMixedInbound() {
        QFETCH(QByteArray, sudoUser);
        QFETCH(bool, emptyPath);
        QTemporaryDir emptyDir;
        if (!emptyPath && sudoUser == "nobody" &&
            QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() &&
            QStandardPaths::findExecutable(QStringLiteral("kwriteconfig5")).isEmpty())
            QSKIP("needs gsettings or kwriteconfig on PATH");
        // The environment the host reads at the start; a null user unsets SUDO_USER.
        const ScopedEnv user("SUDO_USER", sudoUser);
        std::optional<ScopedEnv> noTools;
        if (emptyPath)
            noTools.emplace("PATH", emptyDir.path().toUtf8());

        QSignalSpy notices(NoticeService::instance(), &NoticeService::shown);
        const QString text = config();
        QVERIFY(text.contains(QLatin1String("\"set_system_proxy\":true")));
        QCOMPARE(callText(QStringLiteral("startCore"), startArgs(text)), QStringLiteral("true"));
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().first().toString().contains(QLatin1String("system proxy")));
        QCOMPARE(fetchThroughMixed(m_host->url()), NetnsHost::kBody);
    }

    void leftoverCoreIsEndedAtStart_data() {
        QTest::addColumn<bool>("isCore");
        QTest::addColumn<int>("startTimeShift"); // added to the recorded start time
        QTest::addColumn<bool>("oldPidFile");    // the pid alone, as older versions wrote it
        QTest::addColumn<bool>("ended");
        QTest::newRow("a core of a crashed run") << true << 0 << false << true;
        QTest::newRow("a core named by an older version's pid file") << true << 0 << true << true;
        QTest::newRow("another process with that pid") << false << 0 << false << false;
        QTest::newRow("a core that reused the number") << true << -1 << false << false;
    }

    void leftoverCoreIsEndedAtStart() {
        QFETCH(bool, isCore);
        QFETCH(int, startTimeShift);
        QFETCH(bool, oldPidFile);
        QFETCH(bool, ended);
        QTemporaryDir dir;
        QProcess leftover;
        leftover.setStandardOutputFile(QProcess::nullDevice());
        leftover.setStandardErrorFile(QProcess::nullDevice());
        if (isCore) {
            leftover.setProgram(settings::corePath());
            leftover.setArguments({"run", "-c", leftoverConfig(dir.path())});
        } else {
            leftover.setProgram(QStringLiteral("sleep"));
            leftover.setArguments({"60"});
        }
        qint64 pid = 0;
        const bool started = leftover.startDetached(&pid);
        QVERIFY(started);
        // Running its own program, not still this one between fork and exec: what is
        // recorded below is read from the process.
        const QString procExe = QStringLiteral("/proc/%1/exe").arg(pid);
        QTRY_VERIFY(alive(pid) && QFile::symLinkTarget(procExe) != QCoreApplication::applicationFilePath());
        QFile pidFile(host::TunnelConnection::pidFilePath());
        QVERIFY(pidFile.open(QIODevice::WriteOnly));
        const qint64 startTime = host::core_launch::processStartTime(pid) + startTimeShift;
        pidFile.write(QByteArray::number(pid) +
                      (oldPidFile ? QByteArray() : ' ' + QByteArray::number(startTime)) + '\n');
        pidFile.close();

        const qint64 core = startRunningCore();
        QVERIFY(core > 0);
        QCOMPARE(alive(pid), !ended);
        ::kill(pid_t(pid), SIGKILL);
        ::waitpid(pid_t(pid), nullptr, 0); // this program is its subreaper
    }

    // A core that holds CAP_NET_ADMIN (as one started through pkexec does) hides its
    // executable from its own ordinary user; that user's next start still knows it by
    // its pid file and ends it.
    void elevatedLeftoverIsEndedByItsUser() {
        const passwd *user = ::getpwnam("ardo-test");
        QVERIFY2(user, "scripts/setup makes the ardo-test account");
        QTemporaryDir dir;
        QVERIFY(::chown(qPrintable(dir.path()), user->pw_uid, user->pw_gid) == 0);
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const QStringList asUser{QStringLiteral("--reuid=%1").arg(user->pw_uid),
                                 QStringLiteral("--regid=%1").arg(user->pw_gid),
                                 QStringLiteral("--clear-groups")};
        const QString core = QFileInfo(settings::corePath()).canonicalFilePath();
        QProcess leftover;
        leftover.setProgram(setpriv);
        leftover.setArguments(asUser + QStringList{"--inh-caps=+net_admin", "--ambient-caps=+net_admin", "--",
                                                   core, "run", "-c", leftoverConfig(dir.path())});
        leftover.setWorkingDirectory(dir.path());
        leftover.setStandardOutputFile(QProcess::nullDevice());
        leftover.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        QVERIFY(leftover.startDetached(&pid));
        // setpriv hands over to the core under the same number.
        QTRY_VERIFY(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == core);
        const QString pidFile = dir.filePath(QStringLiteral("core.pid"));
        QFile record(pidFile);
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(host::core_launch::pidFileText(pid));
        record.close();

        QProcess front;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        front.setProcessEnvironment(env);
        front.start(setpriv, asUser + QStringList{"--", QCoreApplication::applicationFilePath(),
                                                  QString::fromLatin1(kEndLeftoverMode), pidFile, core});
        QVERIFY(front.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(front.readAllStandardOutput()).trimmed(), QStringLiteral("ended"));
        QVERIFY(!alive(pid));
        ::waitpid(pid_t(pid), nullptr, 0);
    }

    // One core per state directory: a second front-end on the same state refuses and
    // leaves the first one's core running. Once the first has gone, the lock file it
    // leaves behind does not block the next start.
    void secondFrontEndOnOneStateRefuses() {
        const QString shared = m_state->path() + QStringLiteral("/shared");
        QProcess first;
        dieWithParent(first);
        first.start(QCoreApplication::applicationFilePath(), {kHostMode, shared});
        QVERIFY(QTest::qWaitFor([&] { return first.canReadLine(); }, 30000));
        const qint64 core = first.readLine().trimmed().toLongLong();
        QVERIFY2(core > 0 && alive(core), qPrintable(QString::fromUtf8(first.readAll())));

        // This process is the second front-end on that state.
        paths::setStateRoot(shared);
        QCOMPARE(callText(QStringLiteral("installProfile")), QStringLiteral("true"));
        const QString refused = callText(QStringLiteral("startCore"), startArgs(config()));
        QVERIFY2(refused.startsWith(QStringLiteral("Failed to load profile: another Ardo-VPN front-end "
                                                   "(process %1) is running the core")
                                        .arg(first.processId())),
                 qPrintable(refused));
        QCOMPARE(host::TunnelConnection::shared()->corePid(), 0);
        QVERIFY(alive(core));
        QCOMPARE(callText(QStringLiteral("check_network_is_running")), QStringLiteral("stopped"));

        first.kill();
        QVERIFY(first.waitForFinished(5000));
        QTRY_VERIFY(!alive(core));
        ::waitpid(pid_t(core), nullptr, 0);
        QVERIFY(QFile::exists(host::CoreLock::path())); // stale: nobody holds it
        const qint64 mine = startRunningCore();
        QVERIFY2(mine > 0, qPrintable(m_lastRefusal));
        QVERIFY(alive(mine));
    }

    void coreEndsWithTheHostProcess() {
        // A host program of its own (this executable in its host mode) starts a core
        // and is then killed without any chance to stop it.
        QProcess hostProgram;
        dieWithParent(hostProgram);
        hostProgram.start(QCoreApplication::applicationFilePath(), {kHostMode, m_state->path() + "/child"});
        QVERIFY(QTest::qWaitFor([&] { return hostProgram.canReadLine(); }, 30000));
        const qint64 core = hostProgram.readLine().trimmed().toLongLong();
        QVERIFY2(core > 0 && alive(core), qPrintable(QString::fromUtf8(hostProgram.readAll())));
        hostProgram.kill();
        QVERIFY(hostProgram.waitForFinished(5000));
        QTRY_VERIFY(!alive(core)); // the orphan comes to this subreaper and ends
        ::waitpid(pid_t(core), nullptr, 0);
    }

    void seedCacheIsAValidCoreDatabase() {
        // Every start above ran on the seed; here it is checked on its own.
        QFile seed(kCoreCacheSeed);
        QVERIFY(seed.open(QIODevice::ReadOnly));
        QVERIFY(seed.size() >= 10);
        QVERIFY(startRunningCore() > 0);
        QVERIFY(QFileInfo(paths::groupDir() + QStringLiteral("/cache.db")).size() >= seed.size());
    }
};

// Host mode: install, start a core with a configuration that needs no download,
// print its pid and run until killed.
int runAsHost(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    paths::setStateRoot(QString::fromLocal8Bit(argv[2]));
    host::NativeChannelHandler::registerWith(MethodChannel::native());
    callText(QStringLiteral("installProfile"));
    const QString config = QStringLiteral(R"({"log":{"level":"info"},"inbounds":[{"type":"mixed",)"
                                          R"("listen":"127.0.0.1","listen_port":%1}]})")
                               .arg(getUnusedPort());
    const QString reply =
        callText(QStringLiteral("startCore"), QVariantMap{{QStringLiteral("config"), config}});
    QTextStream out(stdout);
    out << host::TunnelConnection::shared()->corePid() << '\n' << reply << Qt::endl;
    return app.exec();
}

int main(int argc, char *argv[]) {
    if (argc == 3 && QByteArray(argv[1]) == kHostMode)
        return runAsHost(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == kEndLeftoverMode) {
        QCoreApplication app(argc, argv);
        const bool ended = QCoro::waitFor(host::core_launch::endLeftoverCore(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])));
        std::puts(ended ? "ended" : "kept");
        return 0;
    }
    QCoreApplication app(argc, argv);
    TunnelCoreTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_tunnel_core.moc"
