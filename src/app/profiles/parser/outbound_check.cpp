#include "profiles/parser/outbound_check.h"

#include "base/logger.h"
#include "profiles/configuration_tags.h"
#include "profiles/parser/core_option_fields.h"

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ardo::parser {

namespace {

using namespace std::string_literals;

// The start of the reason for a kind the core does not have.
const std::string kNoSuchKind = "the core has no outbound ";

// The structures of one family ("outbound:" or "transport:"), by type word, indexed
// once: every outbound of a large subscription looks its type up.
const OptionStruct *findStruct(std::string_view family, std::string_view type) {
    using Index = std::unordered_map<std::string_view, const OptionStruct *>;
    static const std::pair<Index, Index> indexes = [] {
        std::pair<Index, Index> built;
        for (const OptionStruct &s : coreOptionStructs()) {
            if (s.name.substr(0, 9) == "outbound:")
                built.first.emplace(s.name.substr(9), &s);
            else if (s.name.substr(0, 10) == "transport:")
                built.second.emplace(s.name.substr(10), &s);
        }
        return built;
    }();
    const Index &index = family == "outbound" ? indexes.first : indexes.second;
    const auto it = index.find(type);
    return it == index.end() ? nullptr : it->second;
}

// A node's name for log lines, made only when a line is written. Names come from
// strangers; lines stay short.
struct NodeName {
    const ojson &outbound;
};
QDebug operator<<(QDebug debug, const NodeName &n) {
    const auto it = n.outbound.find("tag");
    const bool named = it != n.outbound.end() && it->is_string();
    debug << (named ? QString::fromStdString(it->get_ref<const std::string &>().substr(0, 64))
                    : QStringLiteral("(no tag)"));
    return debug;
}

// Fields by key, per structure, indexed once (a linear search compared every key of
// every outbound with most of its structure's fields).
const OptionField *findField(const OptionStruct &s, std::string_view key) {
    using Index = std::unordered_map<std::string_view, const OptionField *>;
    static const std::vector<Index> indexes = [] {
        std::vector<Index> built;
        for (const OptionStruct &structure : coreOptionStructs()) {
            Index &index = built.emplace_back();
            for (const OptionField &f : structure.fields)
                index.emplace(f.key, &f);
        }
        return built;
    }();
    const Index &index = indexes[std::size_t(&s - coreOptionStructs().data())];
    const auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

// Fields that reach outside the node: the machine's interfaces, addresses, routing
// marks, namespaces and files. A subscription has no business with any of them.
bool reachesOutside(std::string_view key) {
    static constexpr std::string_view kKeys[] = {
        "bind_interface",     "routing_mark",     "netns",         "inet4_bind_address",
        "inet6_bind_address", "system_interface", "interface_name"};
    if (std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys))
        return true;
    return key.size() > 5 && key.substr(key.size() - 5) == "_path";
}

const std::string &text(const ojson &v) {
    return v.get_ref<const std::string &>();
}

bool nonEmptyText(const ojson &v) {
    return v.is_string() && !text(v).empty();
}

std::optional<std::int64_t> integerOf(const ojson &v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::optional<std::int64_t>(std::int64_t(v.get<std::uint64_t>()))
                   : std::nullopt;
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_string()) {
        // A number written as text, as loosely typed documents do.
        const std::string &s = text(v);
        std::int64_t n = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size())
            return n;
    }
    return std::nullopt;
}

// A duration as the core reads it: numbers with units, such as "30s" or "1h30m".
bool isDuration(std::string_view s) {
    if (s.empty())
        return false;
    if (s == "0")
        return true;
    while (!s.empty()) {
        std::size_t digits = 0;
        while (digits < s.size() && ((s[digits] >= '0' && s[digits] <= '9') || s[digits] == '.'))
            ++digits;
        if (digits == 0)
            return false;
        s.remove_prefix(digits);
        bool matched = false;
        for (std::string_view unit : {"ns", "us", "\xc2\xb5s", "ms", "s", "m", "h", "d"}) {
            if (s.substr(0, unit.size()) == unit && !(unit == "m" && s.substr(0, 2) == "ms")) {
                s.remove_prefix(unit.size());
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

bool isTextOrTextList(const ojson &v) {
    if (v.is_string())
        return true;
    if (!v.is_array())
        return false;
    return std::all_of(v.begin(), v.end(), [](const ojson &e) { return e.is_string(); });
}

// Brings one leaf to the JSON type the core decodes, mending what has a plain
// meaning (a number written as text, "true" for true). False when it cannot be.
bool fitLeaf(ojson &v, FieldKind kind) {
    if (v.is_null())
        return true; // the core leaves the field at its zero value
    switch (kind) {
    case FieldKind::Any:
    case FieldKind::Object:
        return true;
    case FieldKind::Text:
        if (v.is_string())
            return true;
        if (v.is_number() || v.is_boolean()) {
            v = v.dump();
            return true;
        }
        return false;
    case FieldKind::Bool:
        if (v.is_boolean())
            return true;
        if (v == "true" || v == "false") {
            v = v == "true";
            return true;
        }
        return false;
    case FieldKind::Int:
    case FieldKind::Int32:
    case FieldKind::Uint8:
    case FieldKind::Uint16:
    case FieldKind::Uint32:
    case FieldKind::Uint64: {
        const auto n = integerOf(v);
        if (!n)
            return false;
        std::int64_t low = 0, high = std::numeric_limits<std::int64_t>::max();
        if (kind == FieldKind::Int)
            low = std::numeric_limits<std::int64_t>::min();
        else if (kind == FieldKind::Int32)
            low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
        else if (kind == FieldKind::Uint8)
            high = 255;
        else if (kind == FieldKind::Uint16)
            high = 65535;
        else if (kind == FieldKind::Uint32)
            high = std::numeric_limits<std::uint32_t>::max();
        if (*n < low || *n > high)
            return false;
        v = *n;
        return true;
    }
    case FieldKind::Duration:
        return v.is_string() && isDuration(text(v));
    case FieldKind::TextList:
        return isTextOrTextList(v);
    case FieldKind::Network: {
        const auto known = [](const ojson &e) { return e == "tcp" || e == "udp"; };
        if (v.is_string())
            return known(v);
        return v.is_array() && std::all_of(v.begin(), v.end(), known);
    }
    }
    return false;
}

// Checks an object against its structure in place (most are already right, and a
// copy of every outbound of a large subscription would cost more than the check).
// Unknown fields and fields that reach outside are removed (logged); a value the core
// cannot decode fails, with the path to it.
std::optional<std::string> fitObject(ojson &object, const OptionStruct &s, const NodeName &node) {
    if (!object.is_object())
        return std::string("is not an object");
    std::vector<std::string> unwanted;
    // Plain iterators: items() makes two strings for every member it visits.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string &key = it.key();
        ojson &value = it.value();
        const OptionField *field = findField(s, key);
        if (!field || reachesOutside(key)) {
            logInfo() << "Node" << node
                      << (field ? "loses a field that reaches outside it:"
                                : "loses a field the core does not know:")
                      << QString::fromStdString(key);
            unwanted.push_back(key);
            continue;
        }
        if (value.is_null())
            continue;
        std::optional<std::string> why;
        if (field->child == kTransportChoice) {
            const auto type = value.is_object() ? value.find("type") : value.end();
            if (type == value.end() || !type->is_string())
                return key + " has no type";
            const OptionStruct *layer = findStruct("transport", type->get_ref<const std::string &>());
            if (!layer)
                return "the core has no transport " + type->get_ref<const std::string &>().substr(0, 32);
            why = fitObject(value, *layer, node);
        } else if (field->child >= 0) {
            const OptionStruct &child = coreOptionStructs()[std::size_t(field->child)];
            if (!field->list) {
                why = fitObject(value, child, node);
            } else if (!value.is_array()) {
                return key + " is not a list";
            } else {
                for (ojson &element : value) {
                    if ((why = fitObject(element, child, node)))
                        break;
                }
            }
        } else if (!fitLeaf(value, field->kind)) {
            return key + " has a value the core cannot read";
        }
        if (why)
            return key + "." + *why;
    }
    for (const std::string &key : unwanted)
        object.erase(key);
    return std::nullopt;
}

bool isHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// A UUID as the core's UUID reader takes it: canonical, without dashes, in braces
// or with the "urn:uuid:" prefix.
bool isUuid(std::string_view s) {
    if (s.substr(0, 9) == "urn:uuid:")
        s.remove_prefix(9);
    else if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    if (s.size() == 32)
        return isHex(s);
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (s[i] == '-'))
            return false;
        if (!dash && !isHex(s.substr(i, 1)))
            return false;
    }
    return true;
}

// Decoded length of base64 text, or nullopt when it is not such text.
// Decoded length of base64 text as the core's decoders take it: the URL alphabet
// without padding (urlRaw), or the standard alphabet with its padding. nullopt when
// the text is not such base64. Counted, not decoded: keys are only measured.
std::optional<std::size_t> base64Length(std::string_view s, bool urlRaw) {
    std::size_t padding = 0;
    if (!urlRaw) {
        if (s.size() % 4 != 0)
            return std::nullopt;
        while (padding < 2 && !s.empty() && s.back() == '=') {
            s.remove_suffix(1);
            ++padding;
        }
    }
    for (char c : s) {
        const bool common = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool extra = urlRaw ? (c == '-' || c == '_') : (c == '+' || c == '/');
        if (!common && !extra)
            return std::nullopt;
    }
    // A last group of one character carries no whole byte.
    if (s.size() % 4 == 1)
        return std::nullopt;
    if (!urlRaw && padding != (4 - s.size() % 4) % 4)
        return std::nullopt;
    return s.size() / 4 * 3 + (s.size() % 4 == 0 ? 0 : s.size() % 4 - 1);
}

bool oneOf(const ojson &v, std::initializer_list<std::string_view> words) {
    if (v.is_null())
        return std::find(words.begin(), words.end(), std::string_view()) != words.end();
    if (!v.is_string())
        return false;
    return std::find(words.begin(), words.end(), std::string_view(text(v))) != words.end();
}

// Looked up by view: a missing key is then told apart by its length, mostly,
// instead of measuring the key text against every member.
const ojson &member(const ojson &object, std::string_view key) {
    static const ojson null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

bool enabled(const ojson &object) {
    return object.is_object() && member(object, "enabled") == true;
}

std::optional<std::string> checkTls(ojson &outbound, const NodeName &node) {
    const auto it = outbound.find("tls");
    if (it == outbound.end() || !it->is_object())
        return std::nullopt;
    ojson &tls = *it;
    for (const char *key : {"min_version", "max_version"}) {
        if (!oneOf(member(tls, key), {"", "1.0", "1.1", "1.2", "1.3"}))
            return "its TLS "s + key + " is not known to the core";
    }
    if (const ojson &reality = member(tls, "reality"); enabled(reality)) {
        const ojson &key = member(reality, "public_key");
        if (!key.is_string() || base64Length(text(key), true) != std::size_t(32))
            return "its Reality public key is not 32 bytes of base64url";
        const ojson &shortId = member(reality, "short_id");
        if (!shortId.is_null() && (!shortId.is_string() || text(shortId).size() % 2 != 0 ||
                                   text(shortId).size() > 16 || !isHex(text(shortId))))
            return "its Reality short id is not up to 8 bytes of hexadecimal";
        // The core's Reality client runs over uTLS only.
        if (!enabled(member(tls, "utls"))) {
            tls["utls"] = {{"enabled", true}, {"fingerprint", "chrome"}};
            logInfo() << "Node" << node << "gets uTLS, which its Reality layer needs";
        }
    }
    if (const ojson &utls = member(tls, "utls"); enabled(utls)) {
        if (!oneOf(member(utls, "fingerprint"),
                   {"", "chrome", "chrome_psk", "chrome_psk_shuffle", "chrome_padding_psk_shuffle",
                    "chrome_pq", "firefox", "edge", "safari", "360", "qq", "ios", "android", "random",
                    "randomized"}))
            return "its uTLS fingerprint is not known to the core";
        if (member(tls, "disable_sni") == true) {
            // uTLS always sends the name; the option cannot be honoured there.
            tls.erase("disable_sni");
            logInfo() << "Node" << node << "keeps its server name: uTLS cannot leave it out";
        }
    }
    return std::nullopt;
}

// Splits SIP003 plugin options as the core reads them ("k=v;k", backslash escapes).
std::optional<std::vector<std::pair<std::string, std::string>>> splitPluginOptions(const std::string &s) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = 0;
    const auto read = [&](std::string_view terms, std::string &into) {
        for (; i < s.size(); ++i) {
            char c = s[i];
            if (terms.find(c) != std::string_view::npos)
                break;
            if (c == '\\') {
                if (++i >= s.size())
                    return false;
                c = s[i];
            }
            into += c;
        }
        return true;
    };
    while (i < s.size()) {
        std::string key, value = "1";
        if (!read("=;", key) || key.empty())
            return std::nullopt;
        if (i < s.size() && s[i] == '=') {
            ++i;
            value.clear();
            if (!read(";", value))
                return std::nullopt;
        }
        ++i;
        out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

std::optional<std::string> checkPlugin(ojson &outbound) {
    const ojson &plugin = member(outbound, "plugin");
    if (plugin.is_null() || plugin == "") // NOLINT(readability-container-size-empty): a JSON text
        return std::nullopt;
    if (!oneOf(plugin, {"obfs-local", "v2ray-plugin"}))
        return "the core lacks its plugin";
    const ojson &optsText = member(outbound, "plugin_opts");
    auto opts = splitPluginOptions(optsText.is_string() ? text(optsText) : std::string());
    if (!opts)
        return "its plugin options cannot be read";
    std::vector<std::pair<std::string, std::string>> kept;
    const auto first = [&](const char *key) -> std::optional<std::string> {
        for (const auto &[k, v] : *opts) {
            if (k == key)
                return v;
        }
        return std::nullopt;
    };
    if (plugin == "obfs-local") {
        if (const auto mode = first("obfs"); mode && *mode != "http" && *mode != "tls")
            return "its obfs mode is not known to the core";
    } else {
        if (const auto mode = first("mode"); mode && *mode != "websocket" && *mode != "quic")
            return "its v2ray-plugin mode is not known to the core";
        if (const auto mux = first("mux")) {
            int n = 0;
            const auto r = std::from_chars(mux->data(), mux->data() + mux->size(), n);
            if (r.ec != std::errc() || r.ptr != mux->data() + mux->size())
                return "its v2ray-plugin mux is not a number";
        }
    }
    // "cert" names a file on this machine.
    if (!first("cert"))
        return std::nullopt;
    for (auto &option : *opts) {
        if (option.first != "cert")
            kept.push_back(std::move(option));
    }
    outbound["plugin_opts"] = joinPluginOptions(kept);
    return std::nullopt;
}

std::optional<std::string> checkShadowsocks(ojson &outbound) {
    const ojson &method = member(outbound, "method");
    if (!oneOf(method,
               {"none", "aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305",
                "xchacha20-ietf-poly1305", "aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb",
                "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20",
                "2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm", "2022-blake3-chacha20-poly1305"}))
        return "its cipher is not known to the core";
    const std::string &name = text(method);
    const ojson &password = member(outbound, "password");
    if (name.rfind("2022-", 0) == 0) {
        // The key (or keys, separated by ":") must be base64 of the cipher's key size.
        const std::size_t size = name == "2022-blake3-aes-128-gcm" ? 16 : 32;
        if (!nonEmptyText(password))
            return "its 2022 cipher has no key";
        const QList<QByteArray> keys = QByteArray::fromStdString(text(password)).split(':');
        if (keys.size() > 1 && name == "2022-blake3-chacha20-poly1305")
            return "its 2022 cipher takes one key only";
        for (const QByteArray &key : keys) {
            if (base64Length(std::string_view(key.constData(), std::size_t(key.size())), false) != size)
                return "its 2022 key is not base64 of the cipher's key size";
        }
    } else if (name != "none" && !nonEmptyText(password)) {
        return "it has no password";
    }
    return checkPlugin(outbound);
}

std::optional<std::string> checkByType(ojson &outbound, const NodeName &node) {
    const std::string &type = text(member(outbound, "type"));
    if (type != "wireguard" && !nonEmptyText(member(outbound, "server")))
        return "it has no server";
    const bool tlsOn = enabled(member(outbound, "tls"));
    if ((type == "tuic" || type == "hysteria" || type == "hysteria2") && !tlsOn)
        return "the core needs TLS for its kind";
    if (auto why = checkTls(outbound, node))
        return why;
    if (const ojson &detour = member(outbound, "detour"); !detour.is_null() && !detour.is_string())
        return "its detour is not a tag";

    if (type == "shadowsocks")
        return checkShadowsocks(outbound);
    if (type == "vmess") {
        if (!nonEmptyText(member(outbound, "uuid")))
            return "it has no UUID";
        if (!oneOf(member(outbound, "security"),
                   {"", "auto", "none", "zero", "aes-128-cfb", "aes-128-gcm", "chacha20-poly1305"}))
            return "its cipher is not known to the core";
    }
    if (type == "vless") {
        if (!nonEmptyText(member(outbound, "uuid")))
            return "it has no UUID";
        if (!oneOf(member(outbound, "flow"), {"", "xtls-rprx-vision"}))
            return "its flow is not known to the core";
    }
    if (type == "vmess" || type == "vless") {
        if (!oneOf(member(outbound, "packet_encoding"), {"", "packetaddr", "xudp"}))
            return "its packet encoding is not known to the core";
    }
    if (type == "tuic") {
        const ojson &uuid = member(outbound, "uuid");
        if (!uuid.is_string() || !isUuid(text(uuid)))
            return "its UUID is not one";
        if (!oneOf(member(outbound, "congestion_control"), {"", "cubic", "new_reno", "bbr"}))
            return "its congestion control is not known to the core";
        if (member(outbound, "udp_over_stream") == true && nonEmptyText(member(outbound, "udp_relay_mode")))
            return "it asks for two UDP relay modes";
    }
    if (type == "hysteria") {
        // The core needs both speeds, from the Mbps figures or the rate texts.
        for (const auto &[mbps, rate] : {std::pair{"up_mbps", "up"}, std::pair{"down_mbps", "down"}}) {
            const auto n = integerOf(member(outbound, mbps));
            if ((!n || *n <= 0) && !nonEmptyText(member(outbound, rate)))
                return "it lacks its speeds";
        }
    }
    if (type == "hysteria2") {
        if (const ojson &obfs = member(outbound, "obfs"); !obfs.is_null()) {
            if (member(obfs, "type") != "salamander")
                return "its obfuscation is not known to the core";
            if (!nonEmptyText(member(obfs, "password")))
                return "its obfuscation has no password";
        }
        if (const ojson &ports = member(outbound, "server_ports"); !ports.is_null()) {
            const ojson list = ports.is_array() ? ports : ojson::array({ports});
            for (const ojson &range : list) {
                const std::string s = range.is_string() ? text(range) : std::string();
                const auto colon = s.find(':');
                int from = -1, to = -1;
                const bool ok = colon != std::string::npos &&
                                std::from_chars(s.data(), s.data() + colon, from).ptr == s.data() + colon &&
                                std::from_chars(s.data() + colon + 1, s.data() + s.size(), to).ptr ==
                                    s.data() + s.size() &&
                                from >= 0 && to <= 65535 && from <= to;
                if (!ok)
                    return "its port ranges are not start:end";
            }
        }
    }
    if (type == "wireguard") {
        const ojson &key = member(outbound, "private_key");
        if (!key.is_string() || base64Length(text(key), false) != std::size_t(32))
            return "its private key is not 32 bytes of base64";
        // The core panics at start on a negative worker count and reserves memory for
        // each worker, so a huge one exhausts it; 0 means one per processor.
        if (const ojson &workers = member(outbound, "workers"); !workers.is_null()) {
            const auto n = integerOf(workers);
            if (!n || *n < 0 || *n > std::max(1, QThread::idealThreadCount())) {
                logInfo() << "Node" << node
                          << "uses one worker per processor: its worker count is out of range";
                outbound.erase("workers");
            }
        }
    }
    if (type == "socks") {
        if (!oneOf(member(outbound, "version"), {"", "4", "4a", "5"}))
            return "its SOCKS version is not known to the core";
    }
    if (const ojson &mux = member(outbound, "multiplex"); enabled(mux)) {
        if (!oneOf(member(mux, "protocol"), {"", "smux", "yamux", "h2mux"}))
            return "its multiplex protocol is not known to the core";
    }
    return std::nullopt;
}

std::string uniqueTag(const std::string &tag, const std::unordered_set<std::string_view> &taken) {
    for (int n = 2;; ++n) {
        std::string candidate = tag + " (" + std::to_string(n) + ")";
        if (!taken.count(candidate))
            return candidate;
    }
}

// The core refuses a configuration whose detours lead round in a circle. Each
// chain is followed once (every node has at most one detour); the nodes on a circle
// go, and the missing-detour pass then takes the nodes that lead into it.
void dropDetourCycles(ojson &outbounds) {
    std::unordered_map<std::string_view, std::size_t> byTag;
    byTag.reserve(outbounds.size());
    for (std::size_t i = 0; i < outbounds.size(); ++i)
        byTag.emplace(text(outbounds[i]["tag"]), i);
    const auto next = [&](std::size_t i) -> std::optional<std::size_t> {
        const ojson &detour = member(outbounds[i], "detour");
        if (!detour.is_string())
            return std::nullopt;
        const auto found = byTag.find(text(detour));
        return found == byTag.end() ? std::nullopt : std::optional(found->second);
    };
    enum class Mark : std::uint8_t { unseen, onPath, done };
    std::vector<Mark> marks(outbounds.size(), Mark::unseen);
    std::vector<bool> onCycle(outbounds.size(), false);
    std::vector<std::size_t> path;
    for (std::size_t start = 0; start < outbounds.size(); ++start) {
        std::optional<std::size_t> at = start;
        while (at && marks[*at] == Mark::unseen) {
            marks[*at] = Mark::onPath;
            path.push_back(*at);
            at = next(*at);
        }
        if (at && marks[*at] == Mark::onPath) {
            // The walk came back to a node of this path: from there on is a circle.
            for (auto i = std::find(path.begin(), path.end(), *at); i != path.end(); ++i)
                onCycle[*i] = true;
        }
        for (std::size_t i : path)
            marks[i] = Mark::done;
        path.clear();
    }
    ojson remaining = ojson::array();
    for (std::size_t i = 0; i < outbounds.size(); ++i) {
        if (onCycle[i]) {
            logInfo() << "Node" << NodeName{outbounds[i]} << "dropped: its detours lead round in a circle";
            continue;
        }
        remaining.push_back(std::move(outbounds[i]));
    }
    outbounds = std::move(remaining);
}

} // namespace

std::string joinPluginOptions(const std::vector<std::pair<std::string, std::string>> &options) {
    const auto escape = [](const std::string &s) {
        std::string out;
        out.reserve(s.size());
        for (char c : s) {
            if (c == ';' || c == '=' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    };
    std::string joined;
    for (const auto &[key, value] : options) {
        if (!joined.empty())
            joined += ';';
        joined += escape(key);
        joined += '=';
        joined += escape(value);
    }
    return joined;
}

std::optional<std::string> checkOutbound(ojson &outbound) {
    if (!outbound.is_object())
        return "it is not an object";
    ojson &tag = outbound["tag"];
    if (tag.is_number())
        tag = tag.dump();
    if (!nonEmptyText(tag))
        return "it has no tag";
    const ojson &type = member(outbound, "type");
    if (!type.is_string())
        return "it has no type";
    const OptionStruct *fields = findStruct("outbound", text(type));
    if (!fields)
        return kNoSuchKind + text(type).substr(0, 32);
    const NodeName node{outbound};
    if (auto why = fitObject(outbound, *fields, node))
        return why;
    return checkByType(outbound, node);
}

void finishOutbounds(ojson &outbounds, DropTally *tally) {
    if (!outbounds.is_array())
        return;
    DropTally unused;
    DropTally &dropped = tally ? *tally : unused;
    // Kept outbounds close up in place: a subscription may hold many thousands.
    ojson::array_t &list = outbounds.get_ref<ojson::array_t &>();
    std::size_t kept = 0;
    bool detours = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        ojson &outbound = list[i];
        if (auto why = checkOutbound(outbound)) {
            logInfo() << "Node" << NodeName{outbound} << "dropped:" << QString::fromStdString(*why);
            ++(why->rfind(kNoSuchKind, 0) == 0 ? dropped.unsupportedType : dropped.invalidValue);
            continue;
        }
        detours = detours || !member(outbound, "detour").is_null();
        if (kept != i)
            list[kept] = std::move(outbound);
        ++kept;
    }
    list.erase(list.begin() + std::ptrdiff_t(kept), list.end());
    ojson &checked = outbounds;

    // Views into the kept tags; the list does not move while they are in use.
    std::unordered_set<std::string_view> taken;
    taken.reserve(checked.size() + configurationTags().size());
    for (const std::string &tag : configurationTags())
        taken.insert(tag);
    for (ojson &outbound : checked) {
        ojson &tag = outbound["tag"];
        if (taken.count(text(tag))) {
            logInfo() << "Node" << NodeName{outbound} << "renamed: its tag is taken";
            tag = uniqueTag(text(tag), taken);
        }
        taken.insert(text(tag));
    }

    const std::size_t beforeDetours = checked.size();
    if (detours)
        dropDetourCycles(checked);

    // A detour to a missing tag makes the core refuse to start; dropping one node can
    // strand another that leads through it, so repeat until nothing changes.
    for (bool changed = detours; changed;) {
        changed = false;
        std::unordered_set<std::string> present;
        for (const ojson &outbound : checked)
            present.insert(text(outbound["tag"]));
        ojson remaining = ojson::array();
        for (ojson &outbound : checked) {
            const ojson &detour = member(outbound, "detour");
            if (detour.is_string() && !present.count(text(detour))) {
                logInfo() << "Node" << NodeName{outbound} << "dropped: its detour is not among the nodes";
                changed = true;
                continue;
            }
            remaining.push_back(std::move(outbound));
        }
        checked = std::move(remaining);
    }
    dropped.invalidValue += int(beforeDetours - checked.size());
}

} // namespace ardo::parser
