// TUN mode end to end, in the world of tun_world.h: ardoctl as root in the machine's
// network namespace, and once as an ordinary user through the system's prompt.
#include "e2e/tun_world.h"

using namespace ardo;
using namespace ardo::test;

class TunE2eTest : public TunWorld {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpWorld(); }
    void cleanupTestCase() { tearDownWorld(); }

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
    // the system, here a pkexec stand-in that really runs what it is asked; from the
    // build tree, that is setpriv. The tunnel comes up with that user's core holding the
    // capability, traffic by name passes the node, and the stop takes everything down.
    void ordinaryUserThroughTheSystemPrompt() {
        const QString left = disconnect();
        QVERIFY2(left.isEmpty(), qPrintable(left));
        QVERIFY2(startAsUser(QStringLiteral(ARDOCTL_PATH), QStringLiteral("--clear-groups")),
                 frontendErrors().constData());
        checkUserTunnel("/usr/bin/setpriv --reuid=");
    }
};

QTEST_GUILESS_MAIN(TunE2eTest)
#include "test_tun_e2e.moc"
