#include "profiles/parser/kite.h"
#include "profiles/parser/outbound_check.h"

#include <charconv>
#include <string_view>

namespace ardo::parser {

namespace {

// The port as text, read as a decimal integer. The core takes 0-65535 only and
// refuses the whole configuration otherwise, so anything else fails here.
int portNumber(const ojson &port) {
    if (port.is_number_integer()) {
        // Same rule as for the text, without printing the number first.
        const bool inRange = port.is_number_unsigned()
                                 ? port.get<std::uint64_t>() <= 65535
                                 : port.get<std::int64_t>() >= 0 && port.get<std::int64_t>() <= 65535;
        if (!inRange)
            throw ParseError("port is out of range");
        return int(port.get<std::int64_t>());
    }
    const std::string text = port.is_string() ? port.get<std::string>() : port.dump();
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long n = -1;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw ParseError("port is not a decimal number");
    if (n < 0 || n > 65535)
        throw ParseError("port is out of range");
    return int(n);
}

bool isEmptyText(const ojson &v) {
    return v.is_string() && v.get_ref<const std::string &>().empty();
}

} // namespace

Kite2Sing::Kite2Sing(const std::vector<Kite *> &sources) {
    for (Kite *source : sources) {
        for (ojson &node : source->outbounds)
            outbounds.push_back(outbound(std::move(node)));
        source->outbounds = ojson::array();
        dropped.unsupportedType += source->dropped.unsupportedType;
        dropped.invalidValue += source->dropped.invalidValue;
    }
}

// Pieces move from the node into the outbound: the node is spent afterwards.
ojson Kite2Sing::bound(ojson node) {
    ojson &transport = node.at("transport");
    ojson out = std::move(node.at("setting"));
    reserveEntries(out, out.size() + 6);
    out["type"] = std::move(node.at("protocol"));
    out["tag"] = std::move(node.at("tag"));
    const ojson &kind = transport.at("protocol");
    // empty() is never true for a JSON string, so the text is compared with "".
    if (kind != "tcp" && kind != "") { // NOLINT(readability-container-size-empty)
        ojson layer = std::move(transport.at("setting"));
        reserveEntries(layer, layer.size() + 1);
        layer["type"] = kind;
        out["transport"] = std::move(layer);
    }
    if (transport.at("tls_type") != "none")
        out["tls"] = std::move(transport.at("tls"));
    if (out["type"] == "hysteria2") {
        const auto obfs = out.find("obfs");
        // An untyped obfs block is no obfuscation; the core refuses it as it stands.
        if (obfs != out.end() && obfs->is_object()) {
            const ojson type = obfs->value("type", ojson());
            if (type.is_null() || isEmptyText(type))
                out.erase("obfs");
        }
    }
    return out;
}

ojson Kite2Sing::outbound(ojson node) {
    ojson transport = std::move(node.at("transport"));
    ojson address = std::move(transport.at("address"));
    const int port = portNumber(transport.at("port"));
    node["transport"] = std::move(transport);
    ojson out = bound(std::move(node));
    out["server"] = std::move(address);
    out["server_port"] = port;
    if (out["type"] == "shadowsocks" && out.contains("plugin")) {
        if (out["plugin"] == "") // NOLINT(readability-container-size-empty): a JSON text
            out["plugin_opts"] = "";
        else
            out["plugin_opts"] = parseSSPluginOpts(out["plugin_opts"]);
    }
    return out;
}

std::string Kite2Sing::parseSSPluginOpts(const ojson &map) {
    if (!map.is_object())
        return {};
    std::vector<std::pair<std::string, std::string>> options;
    options.reserve(map.size());
    for (const auto &[key, value] : map.items())
        options.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    // Escaped, so that a value cannot add an option of its own.
    return joinPluginOptions(options);
}

} // namespace ardo::parser
