// The tests' own network namespaces, and their web host: a namespace with a
// non-private address and a small web server in it, reached from the root namespace
// over a veth pair. Loopback targets are routed directly by the configuration
// template, so only a host like this one proves that traffic passed through a proxy
// node.
//
// Addresses come from 100.N.0.0/16 (N by the namespace's role), one /30 per test
// process (by pid), so that concurrent test programs do not collide; .1 is the
// outside end, .2 the inside. Everything is removed in the destructor, and
// namespaces left by test programs that died are removed by the next one.
#pragma once

#include "platform/child_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace ardo::test {

// Runs a short set-up command to its end; its exit code, -1 when it could not run.
inline int runCommand(const QString &program, const QStringList &args, QByteArray *output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Children of test fixtures end with the test program, however it ends.
inline void dieWithParent(QProcess &process) {
    endWithParent(process, SIGKILL);
}

inline QString ipTool() {
    return QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin"});
}

// A namespace of the test's own joined to the root namespace by a veth pair. Its
// role letter and the second octet of its addresses tell namespaces of one test
// program apart.
class TestNetns {
public:
    TestNetns(char role, int secondOctet) {
        removeStale();
        const int index = int(getpid() % 16384) * 4;
        const QString prefix = QStringLiteral("100.%1.%2.").arg(secondOctet).arg(index / 256);
        m_outside = prefix + QString::number(index % 256 + 1);
        m_inside = prefix + QString::number(index % 256 + 2);
        const QString id = QLatin1Char(role) + QString::number(getpid());
        m_name = QStringLiteral("ardo-") + id;
        m_outsideLink = QStringLiteral("ardo") + id + QStringLiteral("o");
        m_insideLink = QStringLiteral("ardo") + id + QStringLiteral("i");
        const QList<QStringList> steps = {
            {"netns", "add", m_name},
            {"link", "add", m_outsideLink, "type", "veth", "peer", "name", m_insideLink},
            {"link", "set", m_insideLink, "netns", m_name},
            {"addr", "add", m_outside + "/30", "dev", m_outsideLink},
            {"link", "set", m_outsideLink, "up"},
            // No IPv6 link-local address: nothing changes on its own while it settles.
            {"-n", m_name, "link", "set", m_insideLink, "addrgenmode", "none"},
            {"-n", m_name, "addr", "add", m_inside + "/30", "dev", m_insideLink},
            {"-n", m_name, "link", "set", m_insideLink, "up"},
            {"-n", m_name, "link", "set", "lo", "up"},
        };
        for (const QStringList &step : steps) {
            QByteArray out;
            if (runCommand(ipTool(), step, &out) != 0) {
                m_error = QStringLiteral("ip %1: %2").arg(step.join(' '), QString::fromUtf8(out));
                return;
            }
        }
    }

    ~TestNetns() { remove(m_name, m_outsideLink); }
    TestNetns(const TestNetns &) = delete;
    TestNetns &operator=(const TestNetns &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    QString inside() const { return m_inside; }
    QString outside() const { return m_outside; }

    // The arguments that run a program inside: ip netns exec NAME program args.
    QStringList exec(const QString &program, const QStringList &args) const {
        return QStringList{"netns", "exec", m_name, program} + args;
    }
    // Routes everything else through the outside end, as a machine's default route.
    bool routeThroughOutside() {
        return runCommand(ipTool(), {"-n", m_name, "route", "add", "default", "via", m_outside}) == 0;
    }
    // Lets the root namespace forward what arrives on this link only; the setting
    // goes with the link.
    bool forwardFromOutside() {
        QFile flag(QStringLiteral("/proc/sys/net/ipv4/conf/%1/forwarding").arg(m_outsideLink));
        return flag.open(QIODevice::WriteOnly) && flag.write("1") == 1;
    }
    // The resolver that programs inside use: ip netns exec mounts this file over
    // /etc/resolv.conf.
    bool useResolver(const QString &address) {
        if (!QDir().mkpath(resolverDir(m_name)))
            return false;
        QFile conf(resolverDir(m_name) + QStringLiteral("/resolv.conf"));
        return conf.open(QIODevice::WriteOnly) &&
               conf.write(QStringLiteral("nameserver %1\n").arg(address).toUtf8()) > 0;
    }
    // The links, addresses, routes of every table and routing rules inside.
    QByteArray networkState() const {
        const QList<QStringList> views = {{"-o", "link"},
                                          {"-o", "addr"},
                                          {"route", "show", "table", "all"},
                                          {"-6", "route", "show", "table", "all"},
                                          {"rule"},
                                          {"-6", "rule"}};
        QByteArray state;
        for (const QStringList &view : views) {
            QByteArray out;
            runCommand(ipTool(), QStringList{"-n", m_name} + view, &out);
            state += "== ip " + view.join(' ').toUtf8() + '\n' + out;
        }
        return state;
    }

private:
    static QString resolverDir(const QString &name) { return QStringLiteral("/etc/netns/") + name; }

    // Ends what still runs inside (only programs of the test are there), then
    // removes the namespace, its link and its resolver file.
    static void remove(const QString &name, const QString &outsideLink) {
        QByteArray pids;
        runCommand(ipTool(), {"netns", "pids", name}, &pids);
        for (const QByteArray &pid : pids.split('\n')) {
            if (pid.toInt() > 1)
                ::kill(pid_t(pid.toInt()), SIGKILL);
        }
        runCommand(ipTool(), {"link", "del", outsideLink});
        runCommand(ipTool(), {"netns", "del", name});
        QDir(resolverDir(name)).removeRecursively();
        QDir(QStringLiteral("/etc")).rmdir(QStringLiteral("netns")); // only when nothing else is there
    }

    // Namespaces of test programs that are no longer running.
    static void removeStale() {
        QByteArray out;
        runCommand(ipTool(), {"netns", "list"}, &out);
        static const QRegularExpression stale(QStringLiteral("^ardo-([a-z])(\\d+)"),
                                              QRegularExpression::MultilineOption);
        auto it = stale.globalMatch(QString::fromUtf8(out));
        while (it.hasNext()) {
            const auto match = it.next();
            if (QDir(QStringLiteral("/proc/") + match.captured(2)).exists())
                continue;
            remove(match.captured(0),
                   QStringLiteral("ardo") + match.captured(1) + match.captured(2) + QStringLiteral("o"));
        }
    }

    QString m_name;
    QString m_outsideLink;
    QString m_insideLink;
    QString m_outside;
    QString m_inside;
    QString m_error;
};

class NetnsHost {
public:
    static constexpr int kPort = 8000;

    NetnsHost()
        : m_ns('t', 100) {
        if (!m_ns.ok()) {
            m_error = m_ns.error();
            return;
        }
        QFile page(m_root.filePath(QStringLiteral("hello.txt")));
        page.open(QIODevice::WriteOnly);
        page.write(kBody);
        page.close();

        m_server.setProcessChannelMode(QProcess::MergedChannels);
        dieWithParent(m_server);
        m_server.start(ipTool(), m_ns.exec(QStandardPaths::findExecutable(QStringLiteral("python3")),
                                           {"-u", "-m", "http.server", "--bind", m_ns.inside(), "--directory",
                                            m_root.path(), QString::number(kPort)}));
        if (!QTest::qWaitFor([this] { return log().contains("Serving HTTP"); }, 15000))
            m_error = QStringLiteral("web server did not start: ") + QString::fromUtf8(m_log);
    }

    ~NetnsHost() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString address() const { return m_ns.inside(); }
    QString hostPort() const { return m_ns.inside() + QLatin1Char(':') + QString::number(kPort); }
    QString url(const QString &path = QStringLiteral("/hello.txt")) const {
        return QStringLiteral("http://") + hostPort() + path;
    }
    // The host's namespace, for more servers on the host and routes to it.
    TestNetns &netns() { return m_ns; }
    // The web server's output, including one line per request it answered.
    QByteArray log() {
        m_log += m_server.readAll();
        return m_log;
    }
    int requestCount() { return int(log().count("\"GET ")); }

    static inline const QByteArray kBody = QByteArrayLiteral("hello from the test host\n");

private:
    TestNetns m_ns;
    QString m_error;
    QTemporaryDir m_root;
    QProcess m_server;
    QByteArray m_log;
};

} // namespace ardo::test
