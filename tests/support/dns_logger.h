// A resolver of the test's own inside one of its namespaces (dns_logger.py beside
// this file): it answers names under the given suffixes with the given addresses and
// logs every query it receives, so a test can tell which names reached it.
#pragma once

#include "support/netns_host.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace ardo::test {

class DnsLogger {
public:
    // Listens on port 53 of the namespace's inside address; table entries are
    // "SUFFIX=IPV4". Returns at once; ready() waits for it.
    DnsLogger(const TestNetns &ns, const QStringList &table)
        : m_address(ns.inside()) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        dieWithParent(m_process);
        m_process.start(ipTool(), ns.exec(QStandardPaths::findExecutable(QStringLiteral("python3")),
                                          QStringList{"-u", ARDO_DNS_LOGGER, m_address + ":53"} + table));
    }
    ~DnsLogger() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    DnsLogger(const DnsLogger &) = delete;
    DnsLogger &operator=(const DnsLogger &) = delete;

    bool ready() {
        return QTest::qWaitFor([this] { return log().contains("ready\n"); }, 15000);
    }
    QString address() const { return m_address; }
    QString url() const { return QStringLiteral("udp://") + m_address; }
    QByteArray log() {
        m_log += m_process.readAll();
        return m_log;
    }
    // Queries of any type for this exact name received so far.
    int queriesFor(const QString &name) { return int(log().count(("query " + name + ' ').toUtf8())); }

private:
    QString m_address;
    QProcess m_process;
    QByteArray m_log;
};

} // namespace ardo::test
