// The configuration template: the documented shapes, and every combination accepted
// by the pinned core's own checker.
#include "base/constants.h"
#include "profiles/template.h"
#include "settings/build_settings.h"
#include "settings/core_path.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace ardo;

namespace {

// A small but complete node that the core's checker accepts, pointing at loopback. Building it
// again with the same arguments gives an equal value, which selectorByOutboundCount() uses to show
// that nodes pass through unchanged.
ojson outbound(const char *tag, int port) {
    return {{"type", "shadowsocks"},   {"tag", tag},      {"server", "127.0.0.1"}, {"server_port", port},
            {"method", "aes-128-gcm"}, {"password", "pw"}};
}

// The first node is "A" on port 8388 and the next is "B" on 8389. Tags are unique only up to two
// nodes: a third would be a second "B".
ojson outbounds(int n) {
    ojson list = ojson::array();
    for (int i = 0; i < n; ++i)
        list.push_back(outbound(i == 0 ? "A" : "B", 8388 + i));
    return list;
}

// Takes both shapes found in a configuration: a group's member list, which holds plain strings,
// and the top-level outbound list, which holds objects with a "tag".
std::vector<std::string> tags(const ojson &list) {
    std::vector<std::string> out;
    for (const auto &o : list)
        out.push_back(o.is_string() ? o.get<std::string>() : o["tag"].get<std::string>());
    return out;
}

// Gives the server of each DNS rule in rule order. Every rule must name one.
std::vector<std::string> dnsServers(const ojson &c) {
    std::vector<std::string> out;
    for (const auto &r : c["dns"]["rules"])
        out.push_back(r["server"]);
    return out;
}

} // namespace

// Most slots build configurations and look at fixed positions in them, so moving an entry in the
// template breaks them on purpose or not. The arguments of buildTemplate() run: cache path,
// control API address, secret, mode, mixed inbound, tunnel, DNS routing, outbounds, fake IP.
class TemplateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The direct port is shared state that the builds read, so it is set once before all slots;
    // apiAndCache() expects this same number.
    void initTestCase() { setDirectPort(41000); }

    // The selector "proxy" is the first outbound. Its members and default depend on whether there
    // are no nodes, one node or several.
    void selectorByOutboundCount() {
        const ojson none =
            buildTemplate({}, {}, {}, ClashModeType::rules, true, false, IPRoute::none, outbounds(0), false);
        // Without nodes the selector can offer only the built-in ways out, and it falls back to
        // the direct one.
        QVERIFY(tags(none["outbounds"][0]["outbounds"]) == (std::vector<std::string>{"freedom", "block"}));
        QVERIFY(none["outbounds"][0]["default"] == "freedom");
        QVERIFY(tags(none["outbounds"]) ==
                (std::vector<std::string>{"proxy", "block", "freedom", "dns-out"}));

        const ojson one =
            buildTemplate({}, {}, {}, ClashModeType::rules, true, false, IPRoute::none, outbounds(1), false);
        // A single node becomes the default itself. No autoSelect group is made for it, as the tag
        // list below shows.
        QVERIFY(one["outbounds"][0]["default"] == "A");
        QVERIFY(tags(one["outbounds"]) ==
                (std::vector<std::string>{"proxy", "block", "freedom", "dns-out", "A"}));

        const ojson two =
            buildTemplate({}, {}, {}, ClashModeType::rules, true, false, IPRoute::none, outbounds(2), false);
        // From two nodes on, the group stands before them in the selector and takes over as the
        // default.
        QVERIFY(tags(two["outbounds"][0]["outbounds"]) ==
                (std::vector<std::string>{"freedom", "block", "autoSelect", "A", "B"}));
        QVERIFY(two["outbounds"][0]["default"] == "autoSelect");
        // Positions 0 to 3 hold the fixed outbounds, so the group is at 4 and the first node at 5.
        const ojson &group = two["outbounds"][4];
        QVERIFY(group["tag"] == "autoSelect" && group["type"] == "urltest");
        QVERIFY(group["tolerance"] == 300 && group["interval"] == "3m");
        QVERIFY(tags(group["outbounds"]) == (std::vector<std::string>{"A", "B"}));
        // Compares the whole object, so a field added to or changed in a node on its way through
        // would show.
        QVERIFY(two["outbounds"][5] == outbound("A", 8388));
    }

    void apiAndCache() {
        const ojson a = buildTemplate({}, {}, QString(), ClashModeType::direct, false, false, IPRoute::none,
                                      outbounds(0), false);
        // An empty address is replaced by this default and not written as it is.
        QVERIFY(a["experimental"]["clash_api"]["external_controller"] == "127.0.0.1:9191");
        // The secret passed above is a null QString; it must still arrive as a JSON string and not
        // as null.
        QVERIFY(a["experimental"]["clash_api"]["secret"] == "");
        QVERIFY(a["experimental"]["clash_api"]["default_mode"] == "direct");
        // Without a cache path the key is left out, not written empty.
        QVERIFY(!a["experimental"]["cache_file"].contains("path"));
        // With the mixed inbound and the tunnel off, the direct inbound is the only one.
        QVERIFY(a["inbounds"].size() == 1 && a["inbounds"][0]["listen_port"] == 41000);

        const ojson b = buildTemplate(QStringLiteral("/g/cache.db"), QStringLiteral("127.0.0.1:5000"),
                                      QStringLiteral("s"), ClashModeType::proxy, true, false, IPRoute::none,
                                      outbounds(0), false);
        QVERIFY(b["experimental"]["cache_file"]["path"] == "/g/cache.db");
        QVERIFY(b["experimental"]["clash_api"]["external_controller"] == "127.0.0.1:5000");
        // The mixed inbound comes right after the direct one, which keeps position 0.
        QVERIFY(b["inbounds"][1]["tag"] == "HTTP/Socks0" && b["inbounds"][1]["listen_port"] == 9111);
        QVERIFY(b["inbounds"][1]["set_system_proxy"] == true);
    }

    void tunnelAndFakeIp() {
        const ojson real =
            buildTemplate({}, {}, {}, ClashModeType::rules, true, true, IPRoute::none, outbounds(1), false);
        // The tunnel is added last, so its position depends on the mixed inbound: 2 here, and 1 in
        // the fake IP build below, where the mixed inbound is off.
        QVERIFY(real["inbounds"][2]["tag"] == "tun-RealIP");
        QVERIFY(!real["dns"].contains("fakeip"));
        // Rule 4 is the one for tun-FakeIP. It is present in both kinds of build, but is narrowed
        // by address only when fake IP is on.
        QVERIFY(!real["route"]["rules"][4].contains("ip_cidr"));
        QVERIFY(!real["experimental"]["cache_file"].contains("store_fakeip"));
        // The fake IP server is a sixth one, added after these five, and is therefore looked up at
        // index 5 below.
        QCOMPARE(real["dns"]["servers"].size(), std::size_t(5));

        const ojson fake =
            buildTemplate({}, {}, {}, ClashModeType::rules, false, true, IPRoute::none, outbounds(1), true);
        QVERIFY(fake["inbounds"][1]["tag"] == "tun-FakeIP");
        // ojson keeps insertion order, so this holds the key order of the output and not just its
        // content.
        QVERIFY(fake["inbounds"][1].begin().key() == "tag");
        QVERIFY(fake["route"]["rules"][4]["ip_cidr"] == ojson::array({"198.18.0.0/15"}));
        QVERIFY(fake["dns"]["servers"][5]["tag"] == "dns_fakeip");
        // The same range as in the route rule above. If the two differed, addresses handed out by
        // the fake DNS server would miss the rule that sends them to the proxy.
        QVERIFY(fake["dns"]["fakeip"]["inet4_range"] == "198.18.0.0/15");
        QVERIFY(fake["experimental"]["cache_file"]["store_fakeip"] == true);

        // Fake IP without the tunnel changes nothing.
        const ojson off =
            buildTemplate({}, {}, {}, ClashModeType::rules, true, false, IPRoute::none, outbounds(1), false);
        const ojson offFake =
            buildTemplate({}, {}, {}, ClashModeType::rules, true, false, IPRoute::none, outbounds(1), true);
        // Compares the whole configurations, so no part may react to the fake IP flag while the
        // tunnel is off.
        QVERIFY(off == offFake);
    }

    void dnsRouting() {
        const auto none = dnsServers(
            buildTemplate({}, {}, {}, ClashModeType::rules, true, false, IPRoute::none, outbounds(0), false));
        // Seven rules when no DNS routing is chosen. The two dns_fakeip rules are there even with
        // the tunnel off, as they match only queries from the tun-FakeIP inbound.
        QVERIFY(none ==
                (std::vector<std::string>{"dns_freedom", "dns_local", "dns_fakeip", "dns_proxy_without_ecs",
                                          "dns_local", "dns_proxy_without_ecs", "dns_fakeip"}));
        const auto local = dnsServers(buildTemplate({}, {}, {}, ClashModeType::rules, true, false,
                                                    IPRoute::localDNS, outbounds(0), false));
        // DNS routing adds exactly one rule, at position 5 after the one for private names, and
        // pushes the two tunnel rules back.
        QCOMPARE(local.size(), std::size_t(8));
        QCOMPARE(local[5], std::string("dns_local"));
        const auto remote = dnsServers(buildTemplate({}, {}, {}, ClashModeType::rules, true, false,
                                                     IPRoute::remoteDNS, outbounds(0), false));
        QCOMPARE(remote[5], std::string("dns_proxy_without_ecs"));
        // This is the tun-RealIP rule, moved from position 5 to 6 by the added one.
        QCOMPARE(remote[6], std::string("dns_proxy_without_ecs"));
    }

    // Where traffic and DNS queries go, rule by rule, for each DNS routing and tunnel
    // kind: the whole rule lists, so a moved, dropped or re-pointed rule shows.
    void routeAndDnsRulesArePinned_data() {
        QTest::addColumn<int>("ipRoute");
        QTest::addColumn<bool>("fakeIp");
        QTest::addColumn<QString>("dnsRules");
        QTest::addColumn<QString>("routeRules");
        // The placeholder stands directly before the next rule without a comma, so the text put in
        // must bring its own trailing comma, and an empty text leaves valid JSON.
        const QString dns =
            QStringLiteral(R"([{"outbound":["any"],"server":"dns_freedom"},)"
                           R"({"clash_mode":"direct","server":"dns_local"},)"
                           R"({"inbound":["tun-FakeIP"],"clash_mode":"proxy","server":"dns_fakeip"},)"
                           R"({"clash_mode":"proxy","server":"dns_proxy_without_ecs"},)"
                           R"({"rule_set":["geosite-private"],"server":"dns_local"},)"
                           R"(%1{"inbound":["tun-RealIP"],"server":"dns_proxy_without_ecs"},)"
                           R"({"query_type":["A","AAAA"],"inbound":["tun-FakeIP"],"server":"dns_fakeip"}])");
        // arg() fills the lowest-numbered placeholder, so the call at the end sets the domain
        // suffix as %1 and leaves %2 open for the fake IP part. The suffix comes from the build
        // settings and not from a fixed text.
        const QString route =
            QStringLiteral(R"([{"protocol":"dns","outbound":"dns-out"},)"
                           R"({"inbound":["KiteAPI"],"domain_suffix":["%1"],"outbound":"freedom"},)"
                           R"({"inbound":["KiteAPI"],"outbound":"proxy"},)"
                           R"({"inbound":["KiteAPIDirect"],"outbound":"freedom"},)"
                           R"({"inbound":["tun-FakeIP"],"outbound":"proxy"%2},)"
                           R"({"rule_set":["geosite-private"],"ip_is_private":true,"outbound":"freedom"},)"
                           R"({"clash_mode":"direct","outbound":"freedom"},)"
                           R"({"clash_mode":"proxy","outbound":"proxy"},)"
                           R"({"rule_set":["geoip-cn"],"clash_mode":"rules","outbound":"freedom"}])")
                .arg(settings::value(QStringLiteral("DIRECT_DOMAIN_SUFFIX")));
        const QString plainRoute = route.arg(QString());
        // Brings its own leading comma, because it is inserted after the last key of the
        // tun-FakeIP rule.
        const QString fakeRoute = route.arg(QStringLiteral(R"(,"ip_cidr":["198.18.0.0/15"])"));
        QTest::newRow("no DNS routing") << int(IPRoute::none) << false << dns.arg(QString()) << plainRoute;
        QTest::newRow("China by local DNS")
            << int(IPRoute::localDNS) << false
            << dns.arg(QStringLiteral(R"({"rule_set":["geoip-cn"],"server":"dns_local"},)")) << plainRoute;
        QTest::newRow("China by remote DNS")
            << int(IPRoute::remoteDNS) << false
            << dns.arg(QStringLiteral(R"({"rule_set":["geoip-cn"],"server":"dns_proxy_without_ecs"},)"))
            << plainRoute;
        QTest::newRow("fake IP") << int(IPRoute::none) << true << dns.arg(QString()) << fakeRoute;
    }
    void routeAndDnsRulesArePinned() {
        QFETCH(int, ipRoute);
        QFETCH(bool, fakeIp);
        QFETCH(QString, dnsRules);
        QFETCH(QString, routeRules);
        // The tunnel is on in every row, because the fake IP flag has no effect without it.
        const ojson c = buildTemplate({}, {}, {}, ClashModeType::rules, true, true, IPRoute(ipRoute),
                                      outbounds(2), fakeIp);
        // Comparing dumped text pins the order of the rules and also of the keys within each rule.
        // Order matters in the core, which takes the first rule that matches.
        QCOMPARE(QString::fromStdString(c["dns"]["rules"].dump()), dnsRules);
        QCOMPARE(QString::fromStdString(c["route"]["rules"].dump()), routeRules);
        // What matches no rule: queries through the proxy, traffic to the selector.
        QVERIFY(c["dns"]["final"] == "dns_proxy_without_ecs");
        QVERIFY(c["route"]["final"] == "proxy");
        // Which way each DNS server leaves, and that the direct ones use the local resolver.
        std::map<std::string, std::string> detours;
        // Servers without a detour are left out of the map. That is why the fake IP row, which has
        // one more server, can share the same five expected entries.
        for (const auto &server : c["dns"]["servers"])
            if (server.contains("detour"))
                detours[server["tag"]] = server["detour"];
        const std::map<std::string, std::string> expected{{"dns_proxy_with_ecs", "proxy"},
                                                          {"dns_local", "freedom"},
                                                          {"dns_proxy_without_ecs", "proxy"},
                                                          {"dns_freedom", "freedom"},
                                                          {"dns_resovler", "freedom"}};
        // Comparing whole maps fails on a missing detour, a changed one and an extra one alike.
        // Tags are compared letter by letter, so dns_resovler has to stay spelled as in the
        // template.
        QVERIFY(detours == expected);
        for (const auto &server : c["dns"]["servers"]) {
            const std::string tag = server["tag"];
            const std::string address = server["address"];
            // The address is read from the build settings, so the test follows a build that sets
            // another resolver.
            if (tag == "dns_local" || tag == "dns_freedom")
                QCOMPARE(QString::fromStdString(address), settings::value(QStringLiteral("DNS_LOCAL_URL")));
            if (tag == "dns_proxy_with_ecs" || tag == "dns_proxy_without_ecs")
                QCOMPARE(QString::fromStdString(address), settings::value(QStringLiteral("DNS_REMOTE_URL")));
        }
        // Rule sets come through the proxy.
        for (const auto &set : c["route"]["rule_set"])
            QVERIFY(set["download_detour"] == "proxy");
    }

    void buildsAreIndependent() {
        // A copy, not a reference: otherwise the comparison after the build would be between the
        // template and itself.
        const ojson before = singBoxTemplate();
        // Turns on every option that adds or rewrites something; the result is dropped, as only
        // traces left in the shared template matter.
        buildTemplate(QStringLiteral("/x"), QStringLiteral("1.2.3.4:1"), QStringLiteral("s"),
                      ClashModeType::proxy, true, true, IPRoute::remoteDNS, outbounds(2), true);
        QVERIFY(singBoxTemplate() == before);
        // A bare build right after the full one must be back to one inbound and four outbounds, so
        // nothing piles up from call to call.
        const ojson plain =
            buildTemplate({}, {}, {}, ClashModeType::rules, false, false, IPRoute::none, outbounds(0), false);
        QCOMPARE(plain["inbounds"].size(), std::size_t(1));
        QCOMPARE(plain["outbounds"].size(), std::size_t(4));
    }

    void outboundsNeedStringTags() {
        ojson bad = outbounds(2);
        // The tag is taken from the second node, so a check of the first one alone would not
        // throw.
        bad[1].erase("tag");
        QVERIFY_THROWS_EXCEPTION(TemplateTypeError, buildTemplate({}, {}, {}, ClashModeType::rules, true,
                                                                  false, IPRoute::none, bad, false));
        // One node whose tag is the number 5. It must be refused and not turned into the text "5".
        ojson numeric = ojson::array({{{"type", "direct"}, {"tag", 5}}});
        QVERIFY_THROWS_EXCEPTION(TemplateTypeError, buildTemplate({}, {}, {}, ClashModeType::rules, true,
                                                                  false, IPRoute::none, numeric, false));
    }

    // Every combination of mode, inbounds, fake IP, DNS routing and outbound count
    // must be accepted by the pinned core.
    void everyCombinationPassesTheCoreCheck() {
        const QString core = settings::corePath();
        QVERIFY2(!core.isEmpty(), "the proxy core is not installed (run scripts/setup)");
        QTemporaryDir dir;
        // Counts the combinations and also numbers the files, so each configuration is written to
        // a file of its own.
        int checked = 0;
        for (int n : {0, 1, 2})
            for (auto mode : {ClashModeType::rules, ClashModeType::proxy, ClashModeType::direct})
                for (bool mixed : {false, true})
                    for (bool tun : {false, true})
                        for (bool fake : {false, true})
                            for (auto dns : {IPRoute::none, IPRoute::localDNS, IPRoute::remoteDNS}) {
                                const ojson c =
                                    buildTemplate(dir.filePath(QStringLiteral("cache.db")),
                                                  QStringLiteral("127.0.0.1:9555"), QStringLiteral("secret"),
                                                  mode, mixed, tun, dns, outbounds(n), fake);
                                const QString file = dir.filePath(QStringLiteral("c%1.json").arg(checked++));
                                QFile f(file);
                                QVERIFY(f.open(QIODevice::WriteOnly));
                                f.write(QByteArray::fromStdString(c.dump()));
                                // Closing writes out the buffered text before another process
                                // opens the file.
                                f.close();
                                QProcess check;
                                check.start(core, {QStringLiteral("check"), QStringLiteral("-c"), file});
                                // Also false when the program could not be started, so that case
                                // fails here and the exit code is not looked at.
                                QVERIFY(check.waitForFinished(30000));
                                // A failure leaves the slot at the first rejected configuration.
                                // The core's error text is inserted last, because a later arg()
                                // call would replace anything in it that looks like a placeholder.
                                QVERIFY2(check.exitCode() == 0,
                                         qPrintable(
                                             QStringLiteral("n=%1 mode=%2 mixed=%3 tun=%4 fake=%5 dns=%6: %7")
                                                 .arg(n)
                                                 .arg(valueName(mode))
                                                 .arg(mixed)
                                                 .arg(tun)
                                                 .arg(fake)
                                                 .arg(valueName(dns))
                                                 .arg(QString::fromUtf8(check.readAllStandardError()))));
                            }
        // 3 node counts x 3 modes x 2 mixed x 2 tunnel x 2 fake IP x 3 DNS routings = 216. Adding
        // a value to any loop means changing this number, and a loop that lost one fails here.
        QCOMPARE(checked, 216);
    }
};

// Runs on a QCoreApplication, which is enough for starting the core as a child process and needs
// no display.
QTEST_GUILESS_MAIN(TemplateTest)
#include "test_template.moc"
