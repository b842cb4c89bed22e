// TUN mode end to end. ardoctl, the headless front-end, runs as root inside a network
// namespace that stands for the user's machine, so the core's auto_route changes only
// that namespace's routes. Plain programs in it (curl, the system resolver) use no
// proxy settings; what reaches the proxy nodes, the web host and the two resolvers
// shows where their traffic and name lookups went.
//
//   machine (100.101.x.2) --veth-- root namespace: two shadowsocks nodes on the
//   machine's gateway address, the rule-set server on 127.0.0.1
//   web host (100.100.x.2): web server, and the machine's own resolver (resolv.conf,
//   also the configuration's direct DNS servers)
//   DNS host (100.102.x.2): the configuration's remote DNS servers, also the nodes'
//   own resolver
#include "linux/tunnel_connection.h"
#include "platform/app_paths.h"
#include "support/core_fixture.h"
#include "support/dns_logger.h"
#include "support/process_state.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <csignal>
#include <linux/capability.h>
#include <memory>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>

using namespace ardo;
using namespace ardo::test;

namespace {

// The lines of a network state that before lacks, each after the name of its view
// ("ip rule: 9000: ...").
QByteArrayList added(const QByteArray &before, const QByteArray &after) {
    const QList<QByteArray> old = before.split('\n');
    QByteArrayList out;
    QByteArray view;
    for (const QByteArray &line : after.split('\n')) {
        if (line.startsWith("== "))
            view = line.mid(3);
        else if (!old.contains(line))
            out << view + ": " + line;
    }
    return out;
}

// One run of `ardoctl connect` inside the machine namespace.
class Frontend {
public:
    // `wrapper` (a command ending in one that runs its arguments) goes before ardoctl.
    Frontend(const TestNetns &machine, const QStringList &args, const QStringList &wrapper = {}) {
        m_process.setReadChannel(QProcess::StandardOutput);
        dieWithParent(m_process);
        const QStringList command = wrapper + QStringList{QStringLiteral(ARDOCTL_PATH)} + args;
        m_process.start(ipTool(), machine.exec(command.first(), command.mid(1)));
    }
    ~Frontend() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for a status line for which accept is true; the last line read.
    template <typename Accept> QJsonObject waitFor(Accept accept, int ms = 30000) {
        QJsonObject line;
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    line = QJsonDocument::fromJson(m_process.readLine()).object();
                    if (accept(line))
                        return true;
                }
                return m_process.state() == QProcess::NotRunning;
            },
            ms);
        return line;
    }
    bool connected() {
        return waitFor([](const QJsonObject &l) { return l.value("status").toString() == "running"; })
                   .value("status")
                   .toString() == "running";
    }
    // Sends a command and waits until the status line shows field = value.
    bool apply(const QByteArray &command, const char *field, const QString &value) {
        m_process.write(command + '\n');
        return waitFor([&](const QJsonObject &l) { return l.value(field).toString() == value; })
                   .value(field)
                   .toString() == value;
    }
    // Ends the session as a user does (SIGTERM): the core is stopped first.
    bool stop() {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    void kill() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool waitEnded() {
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 30000);
    }
    QByteArray errors() {
        m_errors += m_process.readAllStandardError();
        return m_errors.right(3000);
    }

private:
    QProcess m_process;
    QByteArray m_errors;
};

} // namespace

class TunE2eTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RuleSetServer> m_ruleSets;
    std::unique_ptr<NetnsHost> m_web;
    std::unique_ptr<TestNetns> m_dnsHost;
    std::unique_ptr<TestNetns> m_machine;
    std::unique_ptr<DnsLogger> m_ownResolver;
    std::unique_ptr<DnsLogger> m_remoteResolver;
    std::array<std::unique_ptr<ShadowsocksServer>, 2> m_nodes;
    std::unique_ptr<Frontend> m_frontend;
    QString m_frontendSettings;
    QTemporaryDir m_dir;
    QByteArray m_before;
    int m_names = 0;

    QString stateDir() const { return m_dir.filePath(QStringLiteral("state")); }

    // Connects with TUN on and the mixed inbound off; "" when it is running.
    QString connect(const QString &addressMode, const QString &dns) {
        QStringList args{"connect", m_dir.filePath(QStringLiteral("nodes.json")),
                         "--state", stateDir(),
                         "--yes",   "--no-mixed",
                         "--tun",   "--dns",
                         dns};
        if (addressMode == QLatin1String("fake-ip"))
            args << QStringLiteral("--fake-ip");
        m_frontend = std::make_unique<Frontend>(*m_machine, args);
        if (!m_frontend->connected())
            return QStringLiteral("not connected: ") + QString::fromUtf8(m_frontend->errors());
        m_frontendSettings = addressMode + QLatin1Char('/') + dns;
        return {};
    }

    // Stops the running front-end; "" when the machine's network is as before.
    QString disconnect() {
        if (!m_frontend)
            return {};
        const bool stopped = m_frontend->stop();
        const QByteArray errors = m_frontend->errors();
        m_frontend.reset();
        m_frontendSettings.clear();
        if (!stopped)
            return QStringLiteral("the stop failed: ") + QString::fromUtf8(errors);
        return networkChanges();
    }

    QString networkChanges() {
        const QByteArray now = m_machine->networkState();
        if (now == m_before)
            return {};
        return QStringLiteral("the network differs; before:\n%1\nnow:\n%2")
            .arg(QString::fromUtf8(m_before), QString::fromUtf8(now));
    }

    // A plain request from the machine, by name or address, with the machine's own
    // resolver and no proxy; the body and the address that curl connected to.
    std::pair<QByteArray, QString> fetch(const QString &host) {
        QProcess curl;
        dieWithParent(curl);
        curl.start(ipTool(), m_machine->exec(
                                 QStringLiteral("curl"),
                                 {"-sS", "--max-time", "10", "--noproxy", "*", "-w", "\n%{remote_ip}",
                                  QStringLiteral("http://%1:%2/hello.txt").arg(host).arg(NetnsHost::kPort)}));
        if (!QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, 20000))
            curl.kill();
        const QByteArray out = curl.readAllStandardOutput();
        const qsizetype cut = out.lastIndexOf('\n');
        if (curl.exitCode() != 0 || cut < 0) {
            qWarning("curl: %s", curl.readAllStandardError().constData());
            return {};
        }
        return {out.left(cut), QString::fromUtf8(out.mid(cut + 1))};
    }

    int nodeConnections(int node, const QString &name) {
        return m_nodes[node]->connectionsTo(m_web->hostPort()) +
               m_nodes[node]->connectionsTo(name + QLatin1Char(':') + QString::number(NetnsHost::kPort));
    }

private Q_SLOTS:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root for the network namespaces");
        QVERIFY2(!settings::corePath().isEmpty(), "the sing-box core is missing");
        // The front-end's core comes to this program when the front-end is killed.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        keepEndpointsOnLoopback();
        m_ruleSets = std::make_unique<RuleSetServer>();
        QVERIFY(m_ruleSets->ok());
        m_web = std::make_unique<NetnsHost>();
        QVERIFY2(m_web->ok(), qPrintable(m_web->error()));
        m_dnsHost = std::make_unique<TestNetns>('d', 102);
        QVERIFY2(m_dnsHost->ok(), qPrintable(m_dnsHost->error()));
        m_machine = std::make_unique<TestNetns>('m', 101);
        QVERIFY2(m_machine->ok(), qPrintable(m_machine->error()));
        // Direct traffic of the machine reaches the web host through the root
        // namespace, which forwards only between these two links.
        QVERIFY(m_machine->routeThroughOutside() && m_machine->forwardFromOutside());
        QVERIFY(m_web->netns().routeThroughOutside() && m_web->netns().forwardFromOutside());

        // Both resolvers know the web host under two suffixes: "home.arpa" is in the
        // test's private-site rule set, "ardo.test" is not.
        const QStringList names{"ardo.test=" + m_web->address(), "home.arpa=" + m_web->address()};
        m_ownResolver = std::make_unique<DnsLogger>(m_web->netns(), names);
        m_remoteResolver = std::make_unique<DnsLogger>(*m_dnsHost, names);
        QVERIFY2(m_ownResolver->ready(), m_ownResolver->log().constData());
        QVERIFY2(m_remoteResolver->ready(), m_remoteResolver->log().constData());
        QVERIFY(m_machine->useResolver(m_ownResolver->address()));
        qputenv("ARDO_DNS_REMOTE_URL", m_remoteResolver->url().toUtf8());
        qputenv("ARDO_DNS_LOCAL_URL", m_ownResolver->url().toUtf8());
        qputenv("ARDO_DNS_RESOLVER_URL", m_ownResolver->url().toUtf8());

        for (auto &node : m_nodes) {
            node = std::make_unique<ShadowsocksServer>(m_machine->outside(), m_remoteResolver->url());
            QVERIFY2(node->ok(), node->log().constData());
        }
        QFile nodes(m_dir.filePath(QStringLiteral("nodes.json")));
        QVERIFY(nodes.open(QIODevice::WriteOnly));
        nodes.write(QByteArray::fromStdString(nlohmann::ordered_json{
            {"outbounds", {m_nodes[0]->outbound("node-1"), m_nodes[1]->outbound("node-2")}}}
                                                  .dump()));
        nodes.close();

        // Without the tunnel the machine reaches the web host by name directly.
        QCOMPARE(fetch(QStringLiteral("plain.ardo.test")).first, NetnsHost::kBody);
        QCOMPARE(m_ownResolver->queriesFor(QStringLiteral("plain.ardo.test")) > 0, true);
        m_before = m_machine->networkState();
    }

    void cleanupTestCase() {
        if (m_frontend)
            m_frontend->kill();
        m_frontend.reset();
        for (auto &node : m_nodes)
            node.reset();
        m_remoteResolver.reset();
        m_ownResolver.reset();
        m_machine.reset();
        m_dnsHost.reset();
        m_web.reset();
        m_ruleSets.reset();
    }

    void trafficAndDnsFollowTheSettings_data() {
        QTest::addColumn<QString>("addressMode");
        QTest::addColumn<QString>("dns");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("node"); // 0 or 1, the node selected in the proxy group
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("via"); // the node the request passes, -1 for none
        QTest::addColumn<bool>("ownResolverAsked");
        // Rows with the same address mode and DNS setting share one connection; a
        // change of either is a stop and a new connect. The last connection is the
        // one the next test starts from.
        auto row = [](const char *name, const char *addressMode, const char *dns, const char *mode, int node,
                      const char *suffix, int via, bool ownResolverAsked) {
            QTest::newRow(name) << QString::fromLatin1(addressMode) << QString::fromLatin1(dns)
                                << QString::fromLatin1(mode) << node << QString::fromLatin1(suffix) << via
                                << ownResolverAsked;
        };
        // "Use Local DNS (May Leak)" asks the own resolver first, by design.
        row("real IP, local DNS first", "real-ip", "local", "rules", 0, "ardo.test", 0, true);
        row("fake IP, local DNS first", "fake-ip", "local", "rules", 0, "ardo.test", 0, true);
        row("fake IP, rules: a fake address through the node, no DNS leak", "fake-ip", "remote", "rules", 0,
            "ardo.test", 0, false);
        row("fake IP, switching the node moves the traffic", "fake-ip", "remote", "rules", 1, "ardo.test", 1,
            false);
        row("fake IP, direct mode: the real address, bypassing the node", "fake-ip", "remote", "direct", 0,
            "ardo.test", -1, true);
        row("real IP, rules: through the selected node, no DNS leak", "real-ip", "remote", "rules", 0,
            "ardo.test", 0, false);
        row("real IP, switching the node moves the traffic", "real-ip", "remote", "rules", 1, "ardo.test", 1,
            false);
        row("real IP, global mode", "real-ip", "remote", "proxy", 1, "ardo.test", 1, false);
        row("real IP, direct mode bypasses the node", "real-ip", "remote", "direct", 0, "ardo.test", -1,
            true);
        row("real IP, a private-site name goes direct, looked up by the own resolver", "real-ip", "remote",
            "rules", 0, "home.arpa", -1, true);
    }

    void trafficAndDnsFollowTheSettings() {
        QFETCH(QString, addressMode);
        QFETCH(QString, dns);
        QFETCH(QString, mode);
        QFETCH(int, node);
        QFETCH(QString, suffix);
        QFETCH(int, via);
        QFETCH(bool, ownResolverAsked);

        if (m_frontendSettings != addressMode + QLatin1Char('/') + dns) {
            const QString changes = disconnect();
            QVERIFY2(changes.isEmpty(), qPrintable(changes));
            const QString failure = connect(addressMode, dns);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        const QString nodeName = QStringLiteral("node-%1").arg(node + 1);
        QVERIFY2(m_frontend->apply("mode " + mode.toUtf8(), "mode", mode), m_frontend->errors().constData());
        QVERIFY2(m_frontend->apply("node " + nodeName.toUtf8(), "selectedNode", nodeName),
                 m_frontend->errors().constData());

        // A name no cache has seen.
        const QString name = QStringLiteral("n%1.%2").arg(++m_names).arg(suffix);
        const std::array<int, 2> before{nodeConnections(0, name), nodeConnections(1, name)};
        const int served = m_web->requestCount();
        const auto [body, address] = fetch(name);
        QCOMPARE(body, NetnsHost::kBody);
        QTRY_VERIFY(m_web->requestCount() > served);

        // Fake addresses only for names sent to the proxy, in fake-IP mode.
        const bool fake = QHostAddress(address).isInSubnet(QHostAddress(QStringLiteral("198.18.0.0")), 15);
        QVERIFY2(fake == (addressMode == QLatin1String("fake-ip") && via >= 0), qPrintable(address));
        if (!fake)
            QCOMPARE(address, m_web->address());

        for (int i = 0; i < 2; ++i) {
            if (i == via)
                QTRY_VERIFY2(nodeConnections(i, name) > before[i], m_nodes[i]->log().right(1500).constData());
            else
                QCOMPARE(nodeConnections(i, name), before[i]);
        }
        // The machine's own resolver sees only what the rules send to it directly;
        // proxied lookups reach the remote resolver from the node's side.
        QCOMPARE(m_ownResolver->queriesFor(name) > 0, ownResolverAsked);
        if (via >= 0)
            QVERIFY2(m_remoteResolver->queriesFor(name) > 0, m_remoteResolver->log().right(1500).constData());
        else
            QCOMPARE(m_remoteResolver->queriesFor(name), 0);
    }

    void networkIsGivenBack_data() {
        QTest::addColumn<bool>("killFrontend");
        QTest::newRow("core killed") << false;
        QTest::newRow("whole front-end killed") << true;
    }

    void networkIsGivenBack() {
        QFETCH(bool, killFrontend);
        if (m_frontendSettings != QLatin1String("real-ip/remote")) {
            const QString changes = disconnect();
            QVERIFY2(changes.isEmpty(), qPrintable(changes));
            const QString failure = connect(QStringLiteral("real-ip"), QStringLiteral("remote"));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        paths::setStateRoot(stateDir());
        QFile pidFile(host::TunnelConnection::pidFilePath());
        const qint64 core = host::core_launch::recordedCore(pidFile.fileName()).pid;
        paths::setStateRoot({});
        QVERIFY(core > 0 && alive(core));

        if (killFrontend) {
            m_frontend->kill();
        } else {
            ::kill(pid_t(core), SIGKILL);
            QVERIFY(m_frontend->waitEnded()); // it reports the stopped core and exits
        }
        m_frontend.reset();
        m_frontendSettings.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!alive(core), 10000);
        ::waitpid(pid_t(core), nullptr, WNOHANG);

        // Traffic flows at once, by address and by name through the own resolver.
        QCOMPARE(fetch(m_web->address()).first, NetnsHost::kBody);
        QCOMPARE(fetch(QStringLiteral("after-kill%1.ardo.test").arg(killFrontend)).first, NetnsHost::kBody);
        // What is left: never the device, its addresses or routes; after its own
        // SIGKILL the core's routing rules stay until its next start replaces them
        // (they lead to an empty table, so traffic passes them).
        const QByteArrayList left = added(m_before, m_machine->networkState());
        qInfo("left behind: %s", left.isEmpty() ? "nothing" : ("\n" + left.join('\n')).constData());
        for (const QByteArray &line : left)
            QVERIFY2(line.startsWith("ip rule: ") || line.startsWith("ip -6 rule: "), line.constData());
        // A killed front-end's core is told to stop (parent-death signal) and cleans up.
        if (killFrontend)
            QVERIFY2(left.isEmpty(), left.join('\n').constData());

        // The next connect and stop leave the network as it was.
        const QString failure = connect(QStringLiteral("real-ip"), QStringLiteral("remote"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(fetch(QStringLiteral("after-restart%1.ardo.test").arg(killFrontend)).first,
                 NetnsHost::kBody);
        const QString changes = disconnect();
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
        QVERIFY(!pidFile.exists());
    }

    // An ordinary user: the core cannot get CAP_NET_ADMIN by itself, so the start asks
    // the system, here a pkexec stand-in that really runs what it is asked (setuid root
    // on a tmpfs that only the front-end's private mount namespace sees). The tunnel
    // comes up with that user's core holding the capability, traffic by name passes
    // the node, and the stop takes everything down again.
    void ordinaryUserThroughTheSystemPrompt() {
        const QString left = disconnect();
        QVERIFY2(left.isEmpty(), qPrintable(left));
        const passwd *account = ::getpwnam("ardo-test");
        QVERIFY2(account, "no ardo-test account (scripts/setup makes it)");
        const uid_t uid = account->pw_uid;
        const gid_t gid = account->pw_gid;

        // The account's own folders under one it can pass through.
        QTemporaryDir user;
        QVERIFY(QFile::setPermissions(user.path(), QFileDevice::Permissions(0x7755)));
        for (const char *dir : {"home", "config", "data", "cache", "runtime", "state"}) {
            const QString path = user.filePath(QLatin1String(dir));
            QVERIFY(QDir().mkpath(path));
            QVERIFY(::chown(QFile::encodeName(path).constData(), uid, gid) == 0);
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7700)));
        }
        const QString nodes = user.filePath(QStringLiteral("nodes.json"));
        QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("nodes.json")), nodes));
        QVERIFY(QFile::setPermissions(nodes, QFileDevice::Permissions(0x6644)));
        QTemporaryDir tools; // only a mount point: the tmpfs lives in the namespace alone
        QVERIFY(QFile::setPermissions(tools.path(), QFileDevice::Permissions(0x7755)));

        const QString script = QStringLiteral(
            "set -e\n"
            "mount -t tmpfs -o mode=0755 ardo-tools \"$1\"\n"
            "install -o root -g root -m 4755 \"$2\" \"$1/pkexec\"\n"
            // A desktop's device manager lets everyone open the TUN device (the
            // capability guards what it may do); a container may not.
            "mknod -m 0666 \"$1/tun\" c 10 200\n"
            "mount --bind \"$1/tun\" /dev/net/tun\n"
            "tools=$1 uid=$3 gid=$4 user=$5\n"
            "shift 5\n"
            "exec setpriv --reuid=\"$uid\" --regid=\"$gid\" --clear-groups env -u DBUS_SESSION_BUS_ADDRESS "
            "PATH=\"$tools:/usr/bin:/bin\" HOME=\"$user/home\" XDG_CONFIG_HOME=\"$user/config\" "
            "XDG_DATA_HOME=\"$user/data\" "
            "XDG_CACHE_HOME=\"$user/cache\" XDG_RUNTIME_DIR=\"$user/runtime\" \"$@\"\n");
        const QStringList wrapper{QStringLiteral("unshare"),
                                  QStringLiteral("--mount"),
                                  QStringLiteral("--propagation"),
                                  QStringLiteral("private"),
                                  QStringLiteral("--"),
                                  QStringLiteral("/bin/sh"),
                                  QStringLiteral("-c"),
                                  script,
                                  QStringLiteral("sh"),
                                  tools.path(),
                                  QStringLiteral(PKEXEC_STANDIN),
                                  QString::number(uid),
                                  QString::number(gid),
                                  user.path()};
        const QString state = user.filePath(QStringLiteral("state"));
        m_frontend = std::make_unique<Frontend>(*m_machine,
                                                QStringList{"connect", nodes, "--state", state, "--yes",
                                                            "--no-mixed", "--tun", "--dns", "remote"},
                                                wrapper);
        QVERIFY2(m_frontend->connected(), m_frontend->errors().constData());
        QVERIFY(QDir(tools.path()).isEmpty()); // the stand-in never showed outside

        // The core is the account's own process, holding CAP_NET_ADMIN and nothing
        // of root's.
        paths::setStateRoot(state);
        const QString pidFile = host::TunnelConnection::pidFilePath();
        const qint64 core = host::core_launch::recordedCore(pidFile).pid;
        paths::setStateRoot({});
        QVERIFY(core > 0 && alive(core));
        QFile status(QStringLiteral("/proc/%1/status").arg(core));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray text = status.readAll();
        const QByteArray ids = QByteArray::number(uid);
        QVERIFY2(text.contains("\nUid:\t" + ids + '\t' + ids + '\t' + ids + '\t' + ids + '\n'),
                 text.constData());
        const qsizetype capAt = text.indexOf("\nCapEff:\t") + 9;
        const quint64 effective = text.mid(capAt, 16).toULongLong(nullptr, 16);
        QCOMPARE(effective, quint64(1) << CAP_NET_ADMIN);

        QVERIFY2(m_frontend->apply("mode rules", "mode", QStringLiteral("rules")),
                 m_frontend->errors().constData());
        QVERIFY2(m_frontend->apply("node node-1", "selectedNode", QStringLiteral("node-1")),
                 m_frontend->errors().constData());
        const QString name = QStringLiteral("user%1.ardo.test").arg(++m_names);
        const int before = nodeConnections(0, name);
        QCOMPARE(fetch(name).first, NetnsHost::kBody);
        QTRY_VERIFY2(nodeConnections(0, name) > before, m_nodes[0]->log().right(1500).constData());
        QCOMPARE(m_ownResolver->queriesFor(name), 0);

        const bool stopped = m_frontend->stop();
        const QByteArray errors = m_frontend->errors();
        m_frontend.reset();
        QVERIFY2(stopped, errors.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!alive(core), 10000);
        ::waitpid(pid_t(core), nullptr, WNOHANG);
        const QString changes = networkChanges();
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
        QVERIFY(!QFile::exists(pidFile));
    }
};

QTEST_GUILESS_MAIN(TunE2eTest)
#include "test_tun_e2e.moc"
