/*
 * Assembles the core's JSON configuration in two stages. A base document is built once from the
 * settings and kept for the life of the process; each call of buildTemplate copies it and adds the
 * values, inbounds, outbounds and DNS rules of one run. The builder reaches several base entries
 * by array position, so the order of outbounds, inbounds, route rules and DNS rules in
 * makeTemplate is part of the contract between the two. The parts refer to one another by tag, and
 * configurationTags gathers those names from the same base.
 */
#include "profiles/template.h"

#include "profiles/configuration_tags.h"

#include "base/constants.h"
#include "settings/build_settings.h"

namespace ardo {

namespace {

std::string setting(const char *name) {
    return settings::value(QString::fromLatin1(name)).toStdString();
}

ojson makeTemplate() {
    const std::string remote = setting("DNS_REMOTE_URL");
    const std::string local = setting("DNS_LOCAL_URL");
    const std::string cdn = setting("RULE_SET_CDN");
    // A server whose address is a host name needs another server to look that name up. The tag
    // written here must match the last entry of the "servers" list, which itself passes false so
    // that it does not depend on itself.
    auto server = [](const char *tag, const std::string &address, bool resolver, const char *detour) {
        ojson s = ojson::object();
        s["tag"] = tag;
        s["address"] = address;
        if (resolver)
            s["address_resolver"] = "dns_resovler";
        s["detour"] = detour;
        return s;
    };
    // The path is appended to the setting as it is, so each path has to bring its own leading
    // slash.
    auto ruleSet = [&](const char *tag, const std::string &path) {
        return ojson{{"type", "remote"},           {"tag", tag},
                     {"format", "binary"},         {"url", cdn + path},
                     {"download_detour", "proxy"}, {"update_interval", "7d"}};
    };
    using A = ojson::array_t;
    ojson t = ojson::object();
    t["log"] = {{"level", "info"}, {"timestamp", true}};
    t["experimental"] = {
        {"cache_file", {{"enabled", true}, {"store_rdrc", true}, {"rdrc_timeout", "7d"}}},
        {"clash_api", {{"default_mode", CLASH_MODE_RULE.toStdString()}, {"external_ui", ""}}},
    };
    // DNS rules are tried in order and the first match decides. The "any" rule comes first so that
    // the names of the proxy servers themselves are resolved over the direct connection, not
    // through a proxy that is not yet reachable. buildTemplate inserts a rule at position 5,
    // directly after "geosite-private"; adding or removing an entry before that point shifts it.
    t["dns"] = {
        {"servers",
         A{server("dns_proxy_with_ecs", remote, true, "proxy"), server("dns_local", local, true, "freedom"),
           server("dns_proxy_without_ecs", remote, true, "proxy"),
           server("dns_freedom", local, true, "freedom"),
           server("dns_resovler", setting("DNS_RESOLVER_URL"), false, "freedom")}},
        {"strategy", "prefer_ipv4"},
        {"final", "dns_proxy_without_ecs"},
        {"rules",
         A{
             {{"outbound", A{"any"}}, {"server", "dns_freedom"}},
             {{"clash_mode", "direct"}, {"server", "dns_local"}},
             {{"inbound", A{"tun-FakeIP"}}, {"clash_mode", "proxy"}, {"server", "dns_fakeip"}},
             {{"clash_mode", "proxy"}, {"server", "dns_proxy_without_ecs"}},
             {{"rule_set", A{"geosite-private"}}, {"server", "dns_local"}},
             {{"inbound", A{"tun-RealIP"}}, {"server", "dns_proxy_without_ecs"}},
             {{"query_type", A{"A", "AAAA"}}, {"inbound", A{"tun-FakeIP"}}, {"server", "dns_fakeip"}},
         }},
        {"independent_cache", true},
    };
    // A spells out the array type because nlohmann reads a braced list of pairs that each start
    // with a string as an object. buildTemplate rewrites the port of entry 0, so this inbound has
    // to stay first.
    t["inbounds"] = A{{{"type", "http"},
                       {"tag", "KiteAPIDirect"},
                       {"listen", "127.0.0.1"},
                       {"sniff", true},
                       {"listen_port", directPort().value_or(0)}}};
    // The selector must remain entry 0, where buildTemplate extends its choices and sets its
    // default. Until then it offers just the direct and blocking outbounds.
    t["outbounds"] = A{
        {{"type", "selector"},
         {"tag", "proxy"},
         {"interrupt_exist_connections", true},
         {"outbounds", A{"freedom", "block"}},
         {"default", "freedom"}},
        {{"type", "block"}, {"tag", "block"}},
        {{"type", "direct"}, {"tag", "freedom"}},
        {{"type", "dns"}, {"tag", "dns-out"}},
    };
    // The first matching rule wins, so the narrower "KiteAPI" rule with a domain suffix must
    // precede the one that sends the rest of that inbound to the proxy. The "tun-FakeIP" rule has
    // to stay at position 4, since buildTemplate narrows it by index.
    t["route"] = {
        {"auto_detect_interface", true},
        {"rule_set", A{ruleSet("geoip-cn", "/gh/SagerNet/sing-geoip@rule-set/geoip-cn.srs"),
                       ruleSet("geosite-private", "/gh/SagerNet/sing-geosite@rule-set/geosite-private.srs")}},
        {"final", "proxy"},
        {"rules",
         A{
             {{"protocol", "dns"}, {"outbound", "dns-out"}},
             {{"inbound", A{"KiteAPI"}},
              {"domain_suffix", A{setting("DIRECT_DOMAIN_SUFFIX")}},
              {"outbound", "freedom"}},
             {{"inbound", A{"KiteAPI"}}, {"outbound", "proxy"}},
             {{"inbound", A{"KiteAPIDirect"}}, {"outbound", "freedom"}},
             {{"inbound", A{"tun-FakeIP"}}, {"outbound", "proxy"}},
             {{"rule_set", A{"geosite-private"}}, {"ip_is_private", true}, {"outbound", "freedom"}},
             {{"clash_mode", "direct"}, {"outbound", "freedom"}},
             {{"clash_mode", "proxy"}, {"outbound", "proxy"}},
             {{"rule_set", A{"geoip-cn"}}, {"clash_mode", "rules"}, {"outbound", "freedom"}},
         }},
    };
    return t;
}

} // namespace

const ojson &singBoxTemplate() {
    // Settings are read on the first call only; later changes to them do not reach the base.
    // Initialisation of a local static is thread-safe.
    static const ojson t = makeTemplate();
    return t;
}

namespace {

// Walks objects and arrays depth first and appends each string stored under "tag". A "tag" that is
// not a string is searched like any other value, and repeated names are kept.
void collectTags(const ojson &v, std::vector<std::string> &tags) {
    if (v.is_object()) {
        for (const auto &[key, value] : v.items()) {
            if (key == "tag" && value.is_string())
                tags.push_back(value.get<std::string>());
            else
                collectTags(value, tags);
        }
    } else if (v.is_array()) {
        for (const ojson &e : v)
            collectTags(e, tags);
    }
}

} // namespace

const std::vector<std::string> &configurationTags() {
    static const std::vector<std::string> tags = [] {
        std::vector<std::string> all;
        collectTags(singBoxTemplate(), all);
        // The ones buildTemplate adds, and the inbound the route rules name.
        for (const char *added :
             {"autoSelect", "HTTP/Socks0", "tun-RealIP", "tun-FakeIP", "dns_fakeip", "KiteAPI"})
            all.emplace_back(added);
        return all;
    }();
    return tags;
}

ojson buildTemplate(const std::optional<QString> &cacheFile, const QString &controller, const QString &secret,
                    ClashModeType mode, bool mixedEnabled, bool tunEnabled, IPRoute ipRoute,
                    const ojson &outbounds, bool fakeIp) {
    using A = ojson::array_t;
    ojson c = singBoxTemplate(); // a deep copy: the base stays untouched
    // This reference stays valid through its last use because the statements in between add
    // members inside "cache_file" and "clash_api", not to the object that holds them both.
    ojson &clashApi = c["experimental"]["clash_api"];
    if (cacheFile)
        c["experimental"]["cache_file"]["path"] = cacheFile->toStdString();
    clashApi["default_mode"] = valueName(mode).toStdString();
    clashApi["external_controller"] =
        controller.isEmpty() ? std::string("127.0.0.1:9191") : controller.toStdString();
    clashApi["secret"] = secret.toStdString();
    c["dns"]["strategy"] = "prefer_ipv4";

    if (!outbounds.is_array())
        throw TemplateTypeError("outbounds must be a list");
    A tags;
    for (const ojson &o : outbounds) {
        // The checks come before the read because operator[] on a const JSON object has undefined
        // behaviour for a missing key.
        if (!o.is_object() || !o.contains("tag") || !o["tag"].is_string())
            throw TemplateTypeError("every outbound needs a string \"tag\"");
        tags.push_back(o["tag"]);
    }
    // Index, not a reference: appending to "outbounds" may move its elements.
    auto selector = [&c]() -> ojson & { return c["outbounds"][0]; };
    // With no outbounds the default is "freedom"; with one, that outbound itself; with two or
    // more, "autoSelect". For tags a and b the selector ends up listing freedom, block,
    // autoSelect, a, b.
    std::string chosen = tags.size() == 1 ? tags[0].get<std::string>() : std::string("freedom");
    if (tags.size() > 1) {
        selector()["outbounds"].push_back("autoSelect");
        c["outbounds"].push_back({{"type", "urltest"},
                                  {"tag", "autoSelect"},
                                  {"outbounds", tags},
                                  {"url", settings::value(QStringLiteral("URL_TEST_URL")).toStdString()},
                                  {"interval", "3m"},
                                  {"tolerance", 300}});
        chosen = "autoSelect";
    }
    selector()["default"] = chosen;
    for (const ojson &t : tags)
        selector()["outbounds"].push_back(t);
    for (const ojson &o : outbounds)
        c["outbounds"].push_back(o);

    // Read again for each run, because the copied base holds the port from when it was first
    // built.
    c["inbounds"][0]["listen_port"] = directPort().value_or(0);
    if (mixedEnabled) {
        c["inbounds"].push_back({{"set_system_proxy", true},
                                 {"type", "mixed"},
                                 {"tag", "HTTP/Socks0"},
                                 {"listen", "127.0.0.1"},
                                 {"listen_port", kMixedInboundPort},
                                 {"sniff", true},
                                 {"domain_strategy", "prefer_ipv4"}});
    }
    if (tunEnabled) {
        // The tag decides which of the base's DNS and route rules apply to the tunnel, so renaming
        // it below switches the behaviour. Without a tunnel, fakeIp has no effect.
        ojson tun = {{"tag", "tun-RealIP"},           {"stack", "gvisor"}, {"type", "tun"},
                     {"address", A{"172.19.0.1/30"}}, {"mtu", 9000},       {"sniff", true},
                     {"strict_route", false},         {"auto_route", true}};
        if (fakeIp) {
            // Entry 4 is the "tun-FakeIP" rule. The added range limits it to synthetic addresses
            // and must equal inet4_range below; other tunnel traffic goes on to the later rules.
            c["route"]["rules"][4]["ip_cidr"] = A{"198.18.0.0/15"};
            tun["tag"] = "tun-FakeIP";
            c["dns"]["servers"].push_back(
                {{"tag", "dns_fakeip"}, {"address", "fakeip"}, {"strategy", "prefer_ipv4"}});
            c["dns"]["fakeip"] = {
                {"enabled", true}, {"inet4_range", "198.18.0.0/15"}, {"inet6_range", "fc00::/18"}};
            c["experimental"]["cache_file"]["store_fakeip"] = true;
        }
        c["inbounds"].push_back(std::move(tun));
    }
    if (ipRoute != IPRoute::none) {
        ojson rule = {{"rule_set", A{"geoip-cn"}},
                      {"server", ipRoute == IPRoute::remoteDNS ? "dns_proxy_without_ecs" : "dns_local"}};
        auto &rules = c["dns"]["rules"];
        // Position 5 puts the rule behind the mode and "geosite-private" rules, so those still
        // win, and ahead of the tunnel rules, which would otherwise answer first.
        rules.insert(rules.begin() + 5, std::move(rule));
    }
    return c;
}

} // namespace ardo
