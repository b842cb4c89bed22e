#include "profiles/parser/kite.h"

#include "base/logger.h"

#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

namespace ardo::parser {

namespace {

// Proxy kinds a profile carries; selectors, direct and the like come from the template.
constexpr std::array<std::string_view, 8> kKeptTypes = {"trojan",    "vless",       "vmess", "hysteria",
                                                        "hysteria2", "shadowsocks", "tuic",  "wireguard"};
// Kinds that route between nodes rather than being one; leaving them out drops nothing.
constexpr std::array<std::string_view, 5> kPlumbingTypes = {"selector", "urltest", "direct", "block", "dns"};

bool isOneOf(std::string_view name, const auto &list) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

Sing2Sing::Sing2Sing(const QByteArray &text)
    : Sing2Sing(readCoreJsonDocument(text)) {}

Sing2Sing::Sing2Sing(ojson document) {
    const auto list = document.find("outbounds");
    if (list == document.end() || !list->is_array())
        throw ParseError("core document has no \"outbounds\" list", Refusal::noOutboundsList);
    for (ojson &element : *list) {
        const auto type = element.find("type");
        if (type == element.end() || !type->is_string()) {
            // Other cores' configurations have an "outbounds" list too.
            if (element.is_object() && element.contains("protocol"))
                throw ParseError("outbounds name their kind by \"protocol\"", Refusal::otherProgramFormat);
            throw ParseError("core outbound without a text \"type\"");
        }
        const auto &name = type->get_ref<const std::string &>();
        if (isOneOf(name, kKeptTypes)) {
            outbounds.push_back(std::move(element));
        } else if (!isOneOf(name, kPlumbingTypes)) {
            logInfo() << "Node of kind" << QString::fromStdString(name.substr(0, 32)) << "dropped: not kept";
            ++dropped.unsupportedType;
        }
    }
}

} // namespace ardo::parser
