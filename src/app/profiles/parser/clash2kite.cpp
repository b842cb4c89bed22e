#include "profiles/parser/kite.h"

#include "base/logger.h"

#include <QString>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace ardo::parser {

namespace {

struct TypeRow {
    std::string_view clash;
    std::string_view protocol;
};
constexpr std::array<TypeRow, 9> kTypes = {{
    {"ss", "shadowsocks"},
    {"trojan", "trojan"},
    {"socks5", "socks"},
    {"http", "http"},
    {"vmess", "vmess"},
    {"hysteria", "hysteria"},
    {"hysteria2", "hysteria2"},
    {"tuic", "tuic"},
    {"vless", "vless"},
}};

constexpr std::array<std::string_view, 17> kCiphers = {
    "2022-blake3-aes-128-gcm",
    "2022-blake3-aes-256-gcm",
    "2022-blake3-chacha20-poly1305",
    "aes-128-gcm",
    "aes-192-gcm",
    "aes-256-gcm",
    "chacha20-ietf-poly1305",
    "xchacha20-ietf-poly1305",
    "none",
    "aes-128-ctr",
    "aes-192-ctr",
    "aes-256-ctr",
    "aes-128-cfb",
    "aes-192-cfb",
    "aes-256-cfb",
    "rc4-md5",
    "xchacha20",
};

template <std::size_t N> bool oneOf(std::string_view s, const std::array<std::string_view, N> &list) {
    for (std::string_view item : list) {
        if (s == item)
            return true;
    }
    return false;
}
bool oneOf(std::string_view s, std::initializer_list<std::string_view> list) {
    for (std::string_view item : list) {
        if (s == item)
            return true;
    }
    return false;
}

// The entry, or null when the key is missing (present-but-null entries are kept).
const ojson *find(const ojson &map, const char *key) {
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// Like find, but a null value counts as missing (for defaults and fallbacks).
const ojson *findSet(const ojson &map, const char *key) {
    const ojson *v = find(map, key);
    return v && !v->is_null() ? v : nullptr;
}

// Moves the entry out (the proxy is spent on conversion), or null when missing.
ojson take(ojson &map, const char *key) {
    const auto it = map.find(key);
    return it == map.end() ? ojson() : std::move(*it);
}

ojson copyOrNull(const ojson &map, const char *key) {
    const ojson *v = find(map, key);
    return v ? *v : ojson();
}

// A value as text: texts as they are, numbers and booleans spelled out; a missing
// or null value stays null.
ojson textOrNull(const ojson *v) {
    if (!v || v->is_null())
        return ojson();
    if (v->is_string())
        return *v;
    return v->dump();
}

// A flag as Clash-compatible cores read one: a boolean, or the text of one ("true",
// "False", "yes", "on", "1" ...), or a number (non-zero is true). Null when unset or
// unreadable.
std::optional<bool> looseBool(const ojson *v) {
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number_integer())
        return v->get<std::int64_t>() != 0;
    if (!v->is_string())
        return std::nullopt;
    std::string word = v->get<std::string>();
    for (char &c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (word == "true" || word == "yes" || word == "on" || word == "1")
        return true;
    if (word == "false" || word == "no" || word == "off" || word == "0")
        return false;
    return std::nullopt;
}

// A flag copied for the core: the boolean when it reads as one, else the value as
// it is (the final check refuses what the core cannot read).
ojson flagValue(const ojson &v) {
    const auto b = looseBool(&v);
    return b ? ojson(*b) : v;
}

// A whole number written as a number or as its text ("0" for alterId).
ojson looseInteger(ojson v) {
    if (v.is_string()) {
        const std::string &s = v.get_ref<const std::string &>();
        std::int64_t n = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size())
            return n;
    }
    return v;
}

const ojson *requireMapOrNull(const ojson &proxy, const char *key) {
    const ojson *v = findSet(proxy, key);
    if (v && !v->is_object())
        throw ParseError(std::string("proxy \"") + key + "\" is not a mapping");
    return v;
}

// Renames a key in place, keeping the entry's position.
void renameKey(ojson &map, const char *from, const char *to) {
    if (!map.contains(from))
        return;
    const bool targetExists = map.contains(to);
    ojson renamed = ojson::object();
    for (auto &[key, value] : map.items()) {
        if (key == from) {
            if (!targetExists)
                renamed[to] = value;
        } else {
            renamed[key] = value;
        }
    }
    map = std::move(renamed);
}

// Type words come from strangers; keep log lines short.
QString printable(const std::string &text) {
    QString s = QString::fromUtf8(text.data(), qsizetype(std::min<std::size_t>(text.size(), 64)));
    return s;
}

std::nullopt_t skip(const char *why) {
    logInfo() << "Clash proxy skipped:" << why;
    return std::nullopt;
}

} // namespace

Clash2Kite::Clash2Kite(const QByteArray &text) {
    ojson document = readYamlDocument(text);
    if (!document.is_object())
        throw ParseError("Clash document is not a mapping", Refusal::noProxiesList);
    const auto proxies = document.find("proxies");
    if (proxies == document.end() || !proxies->is_array())
        throw ParseError("Clash document has no \"proxies\" list", Refusal::noProxiesList);
    // Repeated names are told apart after conversion, with the core documents' ones.
    for (ojson &proxy : *proxies) {
        if (!proxy.is_object())
            throw ParseError("Clash proxy is not a mapping");
        bool unsupported = false;
        std::optional<ojson> node = parseOutbound(std::move(proxy), &unsupported);
        if (node)
            outbounds.push_back(std::move(*node));
        else
            ++(unsupported ? dropped.unsupportedType : dropped.invalidValue);
    }
}

std::optional<ojson> Clash2Kite::parseOutbound(ojson proxy, bool *unsupported) {
    const ojson *type = find(proxy, "type");
    if (!type || !type->is_string())
        throw ParseError("Clash proxy \"type\" is not text");
    const std::string &clashType = type->get_ref<const std::string &>();
    std::string protocol;
    for (const TypeRow &row : kTypes) {
        if (clashType == row.clash)
            protocol = row.protocol;
    }
    if (protocol.empty()) {
        logInfo() << printable(clashType) + QStringLiteral(" is not supported.");
        if (unsupported)
            *unsupported = true;
        return std::nullopt;
    }

    // The template needs a text tag for every outbound.
    const ojson *name = findSet(proxy, "name");
    if (!name || name->is_structured())
        return skip("it has no name");
    const std::string tag = name->is_string() ? name->get<std::string>() : name->dump();

    ojson setting = ojson::object();
    reserveEntries(setting, 8);
    std::string tlsType = "none";
    ojson tls = ojson::object();
    // Trojan and the QUIC kinds always run over TLS. VLESS, as Clash reads it, only
    // with "tls: true" or Reality: forcing TLS on a plain VLESS node breaks every
    // handshake with its server.
    const bool reality = find(proxy, "reality-opts") || find(proxy, "reality-opt");
    if (oneOf(protocol, {"trojan", "hysteria2", "hysteria", "tuic"}) || (protocol == "vless" && reality) ||
        looseBool(find(proxy, "tls")).value_or(false)) {
        // The core has no TLS layer for these.
        if (protocol == "shadowsocks" || protocol == "socks")
            return skip("the core has no TLS for its kind");
        Tls parsed = parseTLS(proxy);
        tlsType = std::move(parsed.tlsType);
        tls = std::move(parsed.tlsSetting);
    } else if (protocol == "shadowsocks" && find(proxy, "plugin") && find(proxy, "plugin-opts")) {
        const ojson &opts = *find(proxy, "plugin-opts");
        if (!opts.is_object())
            throw ParseError("Clash proxy \"plugin-opts\" is not a mapping");
        ojson plugin = *find(proxy, "plugin");
        ojson pluginOpts = opts;
        if (plugin == "obfs") {
            plugin = "obfs-local";
            renameKey(pluginOpts, "host", "obfs-host");
            // The core's obfs-local reads "obfs=", not Clash's "mode=".
            renameKey(pluginOpts, "mode", "obfs");
        }
        if (opts.contains("mux"))
            return skip("its plugin multiplexes");
        if (plugin == "v2ray-plugin") {
            // The core's plugin turns TLS on when "tls" is there at all, whatever its
            // value, and reads only these options.
            ojson kept = ojson::object();
            for (auto &[key, value] : pluginOpts.items()) {
                if (key == "tls") {
                    if (looseBool(&value).value_or(false))
                        kept["tls"] = true;
                } else if (key == "mode" || key == "host" || key == "path") {
                    kept[key] = value;
                }
            }
            pluginOpts = std::move(kept);
        } else if (plugin == "obfs-local") {
            ojson kept = ojson::object();
            for (auto &[key, value] : pluginOpts.items()) {
                if (key == "obfs" || key == "obfs-host")
                    kept[key] = value;
            }
            pluginOpts = std::move(kept);
        }
        // The core ships these two plugins only and refuses any other. (A JSON text is
        // compared with "": empty() is never true for a JSON string.)
        const bool none = plugin == ""; // NOLINT(readability-container-size-empty)
        if (!(none || plugin == "obfs-local" || plugin == "v2ray-plugin"))
            return skip("the core lacks its plugin");
        setting["plugin"] = std::move(plugin);
        setting["plugin_opts"] = std::move(pluginOpts);
    }

    std::string kind = "tcp";
    if (const ojson *network = findSet(proxy, "network")) {
        if (!network->is_string())
            throw ParseError("Clash proxy \"network\" is not text");
        kind = network->get<std::string>();
    }
    if (oneOf(kind, {"h2", "http", "kcp"}))
        return skip("its transport is not supported");
    const bool layered = kind != "tcp" && !kind.empty();
    // The core refuses transports it does not know, and transports on outbounds without any.
    if (layered && !oneOf(kind, {"ws", "grpc", "httpupgrade", "quic"}))
        return skip("the core lacks its transport");
    if (layered && !oneOf(protocol, {"vmess", "vless", "trojan"}))
        return skip("the core has no transport for its kind");

    ojson transportSetting = ojson::object();
    if (kind == "grpc") {
        if (const ojson *grpc = requireMapOrNull(proxy, "grpc-opts"))
            transportSetting["service_name"] = textOrNull(find(*grpc, "grpc-service-name"));
    } else if (kind == "ws") {
        if (const ojson *ws = requireMapOrNull(proxy, "ws-opts")) {
            const ojson *path = findSet(*ws, "path");
            transportSetting["path"] = path ? *path : ojson("/");
            const std::string host = getHost(*ws);
            if (looseBool(find(*ws, "v2ray-http-upgrade")).value_or(false)) {
                // The same request line without the WebSocket framing: the core's
                // HTTP-upgrade transport.
                kind = "httpupgrade";
                if (!host.empty())
                    transportSetting["host"] = host;
            } else if (!host.empty()) {
                transportSetting["headers"] = ojson{{"Host", host}};
            }
        }
    }

    if (tlsType != "none")
        tls["enabled"] = true;

    ojson transport = ojson::object();
    reserveEntries(transport, 6);
    transport["address"] = take(proxy, "server");
    transport["port"] = take(proxy, "port");
    transport["tls_type"] = tlsType;
    transport["tls"] = std::move(tls);
    transport["protocol"] = kind;
    transport["setting"] = std::move(transportSetting);

    auto speeds = [&]() {
        const ojson *up = find(proxy, "up");
        const ojson *down = find(proxy, "down");
        setting["up_mbps"] = up ? getSpeed(*up) : 0;
        setting["down_mbps"] = down ? getSpeed(*down) : 0;
    };
    // The core refuses these outbounds with an empty or missing UUID.
    auto hasUuid = [&]() {
        const ojson *uuid = findSet(proxy, "uuid");
        return uuid && uuid->is_string() && !uuid->get_ref<const std::string &>().empty();
    };

    if (protocol == "trojan") {
        setting["password"] = textOrNull(find(proxy, "password"));
    } else if (protocol == "vmess") {
        if (!hasUuid())
            return skip("it has no UUID");
        setting["security"] = take(proxy, "cipher");
        setting["alter_id"] = looseInteger(take(proxy, "alterId"));
        setting["uuid"] = take(proxy, "uuid");
    } else if (protocol == "shadowsocks") {
        const ojson *cipher = find(proxy, "cipher");
        if (!cipher || !cipher->is_string() || !oneOf(cipher->get_ref<const std::string &>(), kCiphers))
            return skip("its cipher is not supported");
        setting["method"] = *cipher;
        setting["password"] = textOrNull(find(proxy, "password"));
    } else if (protocol == "hysteria") {
        const ojson *auth = findSet(proxy, "auth-str");
        if (!auth)
            auth = findSet(proxy, "auth_str");
        if (!auth)
            return skip("it has no auth text");
        setting["auth_str"] = textOrNull(auth);
        speeds();
        // The core refuses hysteria without both speeds.
        if (setting["up_mbps"].get<std::int64_t>() <= 0 || setting["down_mbps"].get<std::int64_t>() <= 0)
            return skip("it lacks its speeds");
    } else if (protocol == "hysteria2") {
        setting["password"] = textOrNull(find(proxy, "password"));
        if (find(proxy, "obfs")) {
            ojson obfs = {{"type", copyOrNull(proxy, "obfs")},
                          {"password", textOrNull(find(proxy, "obfs-password"))}};
            // The core refuses obfuscation without its password.
            const bool typed =
                obfs["type"].is_string() && !obfs["type"].get_ref<const std::string &>().empty();
            if (typed &&
                !(obfs["password"].is_string() && !obfs["password"].get_ref<const std::string &>().empty()))
                return skip("its obfuscation has no password");
            setting["obfs"] = std::move(obfs);
        }
        speeds();
    } else if (protocol == "tuic") {
        if (!hasUuid())
            return skip("it has no UUID");
        setting["uuid"] = take(proxy, "uuid");
        // The core takes text only; a digits-only password is a YAML number.
        setting["password"] = textOrNull(find(proxy, "password"));
        const ojson *cc = findSet(proxy, "congestion-controller");
        setting["congestion_control"] = cc ? *cc : ojson("bbr");
        const ojson *relay = findSet(proxy, "udp-relay-mode");
        setting["udp_relay_mode"] = relay ? *relay : ojson("native");
        if (const ojson *rtt = find(proxy, "reduce-rtt"))
            setting["zero_rtt_handshake"] = flagValue(*rtt);
    } else if (protocol == "vless") {
        if (!hasUuid())
            return skip("it has no UUID");
        if (const ojson *flow = find(proxy, "flow"))
            setting["flow"] = *flow;
        setting["uuid"] = take(proxy, "uuid");
    } else if (protocol == "socks" || protocol == "http") {
        // Authenticated proxies need their credentials; the core names them alike.
        if (const ojson *user = find(proxy, "username"))
            setting["username"] = textOrNull(user);
        if (const ojson *password = find(proxy, "password"))
            setting["password"] = textOrNull(password);
    }

    ojson node = ojson::object();
    reserveEntries(node, 4);
    node["tag"] = tag;
    node["protocol"] = protocol;
    node["transport"] = std::move(transport);
    node["setting"] = std::move(setting);
    return node;
}

Clash2Kite::Tls Clash2Kite::parseTLS(const ojson &proxy) {
    Tls t;
    t.tlsType = "tls";
    ojson &s = t.tlsSetting;
    reserveEntries(s, 8);
    if (const ojson *v = find(proxy, "skip-cert-verify"))
        s["insecure"] = flagValue(*v);
    if (const ojson *v = findSet(proxy, "sni"))
        s["server_name"] = *v;
    else if (const ojson *v = find(proxy, "servername"))
        s["server_name"] = *v;
    if (const ojson *v = find(proxy, "alpn"))
        s["alpn"] = *v;
    // The core's field is "disable_sni"; it refuses any other spelling. Clash
    // documents spell it both ways.
    if (const ojson *v = find(proxy, "disabled-sni"))
        s["disable_sni"] = flagValue(*v);
    else if (const ojson *v = find(proxy, "disable-sni"))
        s["disable_sni"] = flagValue(*v);

    // Clash documents carry the keys in "reality-opts"; older ones flag "reality-opt"
    // and keep the keys on the proxy itself.
    const ojson *opts = find(proxy, "reality-opts");
    if (!opts)
        opts = find(proxy, "reality-opt");
    if (opts) {
        ojson reality = {{"enabled", true}};
        for (const auto &[clashKey, coreKey] :
             {std::pair{"public-key", "public_key"}, std::pair{"short-id", "short_id"}}) {
            // Text: an all-digit short id is a YAML number, and the core wants text.
            if (const ojson *v = find(*opts, clashKey))
                reality[coreKey] = textOrNull(v);
            else if (const ojson *top = find(proxy, clashKey))
                reality[coreKey] = textOrNull(top);
        }
        s["reality"] = std::move(reality);
        // The core's Reality client works only over uTLS.
        const ojson *fingerprint = findSet(proxy, "client-fingerprint");
        const bool named =
            fingerprint && fingerprint->is_string() && !fingerprint->get_ref<const std::string &>().empty();
        s["utls"] = {{"enabled", true}, {"fingerprint", named ? *fingerprint : ojson("chrome")}};
        t.tlsType = "reality";
    }
    return t;
}

std::string Clash2Kite::getHost(const ojson &map) {
    for (const char *key : {"host", "Host"}) {
        const ojson *v = findSet(map, key);
        if (v && v->is_string())
            return v->get<std::string>();
        if (v && v->is_primitive())
            return v->dump();
    }
    if (const ojson *headers = findSet(map, "headers"); headers && headers->is_object())
        return getHost(*headers);
    return {};
}

std::int64_t Clash2Kite::getSpeed(const ojson &value) {
    if (value.is_number_integer())
        return value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                   ? 0
                   : value.get<std::int64_t>();
    double amount = 0;
    std::string_view unit;
    std::string text;
    if (value.is_number_float()) {
        amount = value.get<double>();
    } else if (value.is_string()) {
        text = value.get<std::string>();
        std::string_view s(text);
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        const auto r = std::from_chars(s.data(), s.data() + s.size(), amount, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr == s.data())
            return 0;
        unit = s.substr(std::size_t(r.ptr - s.data()));
        while (!unit.empty() && unit.front() == ' ')
            unit.remove_prefix(1);
        while (!unit.empty() && unit.back() == ' ')
            unit.remove_suffix(1);
    } else {
        return 0;
    }
    // Rates as Clash documents write them: a bare number is Mbps; a lower-case "b"
    // counts bits and an upper-case "B" bytes; prefixes are decimal.
    struct Unit {
        std::string_view name;
        double mbps;
    };
    static constexpr Unit kUnits[] = {
        {"", 1},        {"bps", 1e-6}, {"Kbps", 1e-3}, {"kbps", 1e-3}, {"Mbps", 1},   {"mbps", 1},
        {"Gbps", 1e3},  {"gbps", 1e3}, {"Tbps", 1e6},  {"tbps", 1e6},  {"B/s", 8e-6}, {"KB/s", 8e-3},
        {"kB/s", 8e-3}, {"MB/s", 8},   {"GB/s", 8e3},  {"TB/s", 8e6},  {"Bps", 8e-6}, {"KBps", 8e-3},
        {"MBps", 8},    {"GBps", 8e3}, {"TBps", 8e6},
    };
    for (const Unit &u : kUnits) {
        if (unit != u.name)
            continue;
        const double mbps = amount * u.mbps;
        if (!(mbps >= 0) || mbps > 1e15)
            return 0;
        // The core counts whole Mbps; any positive rate is at least one.
        return mbps > 0 ? std::max<std::int64_t>(1, std::llround(mbps)) : 0;
    }
    return 0;
}

} // namespace ardo::parser
