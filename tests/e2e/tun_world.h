// The world of the TUN end-to-end tests. ardoctl, the headless front-end, runs inside
// a network namespace that stands for the user's machine, so the core's auto_route
// changes only that namespace's routes. Plain programs in it (curl, the system
// resolver) use no proxy settings; what reaches the proxy nodes, the web host and the
// two resolvers shows where their traffic and name lookups went.
//
//   machine (100.101.x.2) --veth-- root namespace: two shadowsocks nodes on the
//   machine's gateway address, the rule-set server on 127.0.0.1
//   web host (100.100.x.2): web server, and the machine's own resolver (resolv.conf,
//   also the configuration's direct DNS servers)
//   DNS host (100.102.x.2): the configuration's remote DNS servers, also the nodes'
//   own resolver
#pragma once

#include "linux/tunnel_connection.h"
#include "platform/app_paths.h"
#include "support/core_fixture.h"
#include "support/dns_logger.h"
#include "support/process_state.h"

#include <QDir>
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

namespace ardo::test {

// The lines of a network state that before lacks, each after the name of its view
// ("ip rule: 9000: ...").
inline QByteArrayList added(const QByteArray &before, const QByteArray &after) {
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
    // `program`: the build tree's ardoctl unless given (the installed one).
    Frontend(const TestNetns &machine, const QStringList &args, const QStringList &wrapper = {},
             const QString &program = QStringLiteral(ARDOCTL_PATH)) {
        m_process.setReadChannel(QProcess::StandardOutput);
        dieWithParent(m_process);
        const QStringList command = wrapper + QStringList{program} + args;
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

class TunWorld : public QObject {
protected:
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
    std::unique_ptr<QTemporaryDir> m_userDir;
    std::unique_ptr<QTemporaryDir> m_toolsDir;
    uid_t m_uid = 0;

    // ardoctl (`program`) connecting with TUN as the ordinary test account, its
    // supplementary groups set by `groups` (setpriv's --groups=... or --clear-groups),
    // in a private mount namespace: /usr/bin/pkexec is the stand-in there (setuid root
    // on a tmpfs laid over /usr/bin), the TUN device is open to everyone (a desktop's
    // device manager does that; the capability guards what may be done with it), and
    // with `ownCore` the installed core is replaced by a copy the account owns. True
    // once the front-end reports the core running; m_frontend stays for the checks.
    bool startAsUser(const QString &program, const QString &groups, bool ownCore = false) {
        const passwd *account = ::getpwnam("ardo-test");
        if (!account) {
            qWarning("no ardo-test account (scripts/setup makes it)");
            return false;
        }
        m_uid = account->pw_uid;
        m_userDir = std::make_unique<QTemporaryDir>();
        m_toolsDir = std::make_unique<QTemporaryDir>(); // only a mount point
        const QString user = m_userDir->path();
        QFile::setPermissions(user, QFileDevice::Permissions(0x7755));
        for (const char *dir : {"home", "config", "data", "cache", "runtime", "state"}) {
            const QString path = m_userDir->filePath(QLatin1String(dir));
            if (!QDir().mkpath(path) ||
                ::chown(QFile::encodeName(path).constData(), m_uid, account->pw_gid) != 0)
                return false;
            QFile::setPermissions(path, QFileDevice::Permissions(0x7700));
        }
        const QString nodes = m_userDir->filePath(QStringLiteral("nodes.json"));
        QFile::copy(m_dir.filePath(QStringLiteral("nodes.json")), nodes);
        QFile::setPermissions(nodes, QFileDevice::Permissions(0x6644));
        QFile::setPermissions(m_toolsDir->path(), QFileDevice::Permissions(0x7755));

        const QString script = QStringLiteral(
            "set -e\n"
            "tools=$1 uid=$3 gid=$4 user=$5 groups=$6 own_core=$7\n"
            "mount -t tmpfs -o mode=0755 ardo-tools \"$tools\"\n"
            "mkdir -m 0755 \"$tools/bin\"\n"
            "install -o root -g root -m 4755 \"$2\" \"$tools/bin/pkexec\"\n"
            "mount -t overlay overlay -o \"lowerdir=$tools/bin:/usr/bin\" /usr/bin\n"
            "mknod -m 0666 \"$tools/tun\" c 10 200\n"
            "mount --bind \"$tools/tun\" /dev/net/tun\n"
            "if [ \"$own_core\" = yes ]; then\n"
            "  install -o \"$uid\" -g \"$gid\" -m 0755 /usr/lib/ardo-vpn/sing-box \"$tools/core\"\n"
            "  mount --bind \"$tools/core\" /usr/lib/ardo-vpn/sing-box\n"
            "fi\n"
            "shift 7\n"
            "exec setpriv --reuid=\"$uid\" --regid=\"$gid\" \"$groups\" env -u DBUS_SESSION_BUS_ADDRESS "
            "PATH=/usr/bin:/bin HOME=\"$user/home\" XDG_CONFIG_HOME=\"$user/config\" "
            "XDG_DATA_HOME=\"$user/data\" XDG_CACHE_HOME=\"$user/cache\" XDG_RUNTIME_DIR=\"$user/runtime\" "
            "\"$@\"\n");
        const QStringList wrapper{QStringLiteral("unshare"),
                                  QStringLiteral("--mount"),
                                  QStringLiteral("--propagation"),
                                  QStringLiteral("private"),
                                  QStringLiteral("--"),
                                  QStringLiteral("/bin/sh"),
                                  QStringLiteral("-c"),
                                  script,
                                  QStringLiteral("sh"),
                                  m_toolsDir->path(),
                                  QStringLiteral(PKEXEC_STANDIN),
                                  QString::number(m_uid),
                                  QString::number(account->pw_gid),
                                  user,
                                  groups,
                                  ownCore ? QStringLiteral("yes") : QStringLiteral("no")};
        m_frontend = std::make_unique<Frontend>(*m_machine,
                                                QStringList{"connect", nodes, "--state", userState(), "--yes",
                                                            "--no-mixed", "--tun", "--dns", "remote"},
                                                wrapper, program);
        return m_frontend->connected();
    }
    QByteArray frontendErrors() {
        return m_frontend ? m_frontend->errors() : QByteArray("no front-end was started");
    }
    QString userState() const { return m_userDir->filePath(QStringLiteral("state")); }

    // After startAsUser: the core is the account's own process holding CAP_NET_ADMIN
    // and nothing of root's; the pkexec stand-in was asked to run `asked` (with what
    // followed it on its line), or never when that is empty; traffic by name passes the
    // node with no lookup by the machine's own resolver; the stop takes everything
    // down again. Check QTest::currentTestFailed() after it.
    void checkUserTunnel(const QByteArray &asked) {
        QVERIFY(QDir(m_toolsDir->path()).isEmpty()); // the stand-in never showed outside
        paths::setStateRoot(userState());
        const QString pidFile = host::TunnelConnection::pidFilePath();
        const QString logFile = host::TunnelConnection::logFilePath();
        const qint64 core = host::core_launch::recordedCore(pidFile).pid;
        paths::setStateRoot({});
        QVERIFY(core > 0 && alive(core));
        QFile status(QStringLiteral("/proc/%1/status").arg(core));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray text = status.readAll();
        const QByteArray ids = QByteArray::number(m_uid);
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

        QFile log(logFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray output = log.readAll();
        const qsizetype record = output.indexOf(kStandInRecord);
        if (asked.isEmpty()) {
            QVERIFY2(record < 0, output.constData());
        } else {
            QVERIFY2(record >= 0, output.constData());
            QCOMPARE(output.mid(record + kStandInRecord.size(), asked.size()), asked);
        }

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
    // The stand-in's line in the core's log (tests/support/pkexec_standin.cpp).
    static inline const QByteArray kStandInRecord = "pkexec stand-in: runs ";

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

    // The namespaces, servers and nodes; check QTest::currentTestFailed() after it.
    void setUpWorld() {
        QVERIFY2(geteuid() == 0, "needs root for the network namespaces");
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

    void tearDownWorld() {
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
};

} // namespace ardo::test
