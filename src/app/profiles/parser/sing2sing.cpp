#include "profiles/parser/kite.h"

#include <array>
#include <string_view>

namespace ardo::parser {

namespace {

// Proxy kinds a profile carries; selectors, direct and the like come from the template.
constexpr std::array<std::string_view, 8> kKeptTypes = {"trojan",    "vless",       "vmess", "hysteria",
                                                        "hysteria2", "shadowsocks", "tuic",  "wireguard"};

} // namespace

Sing2Sing::Sing2Sing(const QByteArray &text)
    : Sing2Sing(readCoreJsonDocument(text)) {}

Sing2Sing::Sing2Sing(ojson document) {
    const auto list = document.find("outbounds");
    if (list == document.end() || !list->is_array())
        throw ParseError("core document has no \"outbounds\" list");
    for (ojson &element : *list) {
        const auto type = element.find("type");
        if (type == element.end() || !type->is_string())
            throw ParseError("core outbound without a text \"type\"");
        const auto &name = type->get_ref<const std::string &>();
        for (std::string_view kept : kKeptTypes) {
            if (name == kept) {
                outbounds.push_back(std::move(element));
                break;
            }
        }
    }
}

} // namespace ardo::parser
