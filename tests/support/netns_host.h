// The tests' own web host: a network namespace with a non-private address and a
// small web server in it, reached from the root namespace over a veth pair.
// Loopback targets are routed directly by the configuration template, so only a
// host like this one proves that traffic passed through a proxy node.
//
// Addresses come from 100.100.0.0/16, one /30 per test process (by pid), so that
// concurrent test programs do not collide; .1 is the outside end, .2 the host.
// Everything is removed in the destructor, and namespaces left by test programs
// that died are removed by the next one.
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

class NetnsHost {
public:
    static constexpr int kPort = 8000;

    NetnsHost() {
        removeStale();
        const int index = int(getpid() % 16384) * 4;
        const QString prefix = QStringLiteral("100.100.%1.").arg(index / 256);
        m_outside = prefix + QString::number(index % 256 + 1);
        m_address = prefix + QString::number(index % 256 + 2);
        const QString id = QString::number(getpid());
        m_ns = QStringLiteral("ardo-t") + id;
        m_vethOut = QStringLiteral("ardo") + id + QStringLiteral("o");
        const QString vethIn = QStringLiteral("ardo") + id + QStringLiteral("i");
        const QString ip =
            QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin"});
        const QList<QStringList> steps = {
            {"netns", "add", m_ns},
            {"link", "add", m_vethOut, "type", "veth", "peer", "name", vethIn},
            {"link", "set", vethIn, "netns", m_ns},
            {"addr", "add", m_outside + "/30", "dev", m_vethOut},
            {"link", "set", m_vethOut, "up"},
            {"-n", m_ns, "addr", "add", m_address + "/30", "dev", vethIn},
            {"-n", m_ns, "link", "set", vethIn, "up"},
            {"-n", m_ns, "link", "set", "lo", "up"},
        };
        for (const QStringList &step : steps) {
            QByteArray out;
            if (runCommand(ip, step, &out) != 0) {
                m_error = QStringLiteral("ip %1: %2").arg(step.join(' '), QString::fromUtf8(out));
                return;
            }
        }
        QFile page(m_root.filePath(QStringLiteral("hello.txt")));
        page.open(QIODevice::WriteOnly);
        page.write(kBody);
        page.close();

        m_server.setProcessChannelMode(QProcess::MergedChannels);
        dieWithParent(m_server);
        m_server.start(ip, {"netns", "exec", m_ns, QStandardPaths::findExecutable(QStringLiteral("python3")),
                            "-u", "-m", "http.server", "--bind", m_address, "--directory", m_root.path(),
                            QString::number(kPort)});
        if (!QTest::qWaitFor([this] { return log().contains("Serving HTTP"); }, 15000))
            m_error = QStringLiteral("web server did not start: ") + QString::fromUtf8(m_log);
    }

    ~NetnsHost() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        const QString ip =
            QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin"});
        runCommand(ip, {"link", "del", m_vethOut});
        runCommand(ip, {"netns", "del", m_ns});
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString hostPort() const { return m_address + QLatin1Char(':') + QString::number(kPort); }
    QString url(const QString &path = QStringLiteral("/hello.txt")) const {
        return QStringLiteral("http://") + hostPort() + path;
    }
    // The web server's output, including one line per request it answered.
    QByteArray log() {
        m_log += m_server.readAll();
        return m_log;
    }
    int requestCount() { return int(log().count("\"GET ")); }

    static inline const QByteArray kBody = QByteArrayLiteral("hello from the test host\n");

private:
    // Namespaces of test programs that are no longer running.
    static void removeStale() {
        const QString ip =
            QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin"});
        QByteArray out;
        runCommand(ip, {"netns", "list"}, &out);
        static const QRegularExpression name(QStringLiteral("^ardo-t(\\d+)"),
                                             QRegularExpression::MultilineOption);
        auto it = name.globalMatch(QString::fromUtf8(out));
        while (it.hasNext()) {
            const auto match = it.next();
            if (QDir(QStringLiteral("/proc/") + match.captured(1)).exists())
                continue;
            runCommand(ip, {"link", "del", QStringLiteral("ardo") + match.captured(1) + QStringLiteral("o")});
            runCommand(ip, {"netns", "del", match.captured(0)});
        }
    }

    QString m_ns;
    QString m_vethOut;
    QString m_outside;
    QString m_address;
    QString m_error;
    QTemporaryDir m_root;
    QProcess m_server;
    QByteArray m_log;
};

} // namespace ardo::test
