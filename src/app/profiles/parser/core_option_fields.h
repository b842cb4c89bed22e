// The fields the pinned proxy core accepts in each outbound type, generated from the
// core's own option definitions (see core_option_fields.cpp for how to regenerate).
// The core refuses a whole configuration for one field it does not know, so outbounds
// from documents written for other core versions are rebuilt from these lists.
#pragma once

#include <span>
#include <string_view>

namespace ardo::parser {

// What a leaf field holds, as the core decodes it.
enum class FieldKind {
    Any,    // read by the core's own decoder; passed as it is
    Object, // a nested structure (OptionField::child)
    Text,   // a JSON string
    Bool,   // a JSON boolean
    Int,    // a signed integer
    Int32,  // a signed 32-bit integer
    Uint8,  // unsigned integers of the given width
    Uint16,
    Uint32,
    Uint64,
    Duration, // text such as "30s" or "1h30m"
    TextList, // one text or a list of texts
    Network,  // "tcp", "udp", or a list of them
};

// The child of the transport field: one structure per transport type.
inline constexpr int kTransportChoice = -2;

struct OptionField {
    std::string_view key;
    FieldKind kind;
    int child; // index into coreOptionStructs(), -1 for a leaf, kTransportChoice
    bool list; // a list of child structures
};

struct OptionStruct {
    // "outbound:<type>", "transport:<type>", or the core's structure name.
    std::string_view name;
    std::span<const OptionField> fields;
};

std::span<const OptionStruct> coreOptionStructs();

} // namespace ardo::parser
