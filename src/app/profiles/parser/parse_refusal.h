// Why a subscription document gives no nodes, in a form the message catalogue can
// word in the user's language: the kind of refusal, where a syntax error sits, and
// how many nodes were dropped for which kind of reason.
#pragma once

namespace ardo::parser {

enum class Refusal {
    unreadable,         // a limit or a structure the converters cannot use
    jsonSyntax,         // with line and column
    yamlSyntax,         // with line and column
    noProxiesList,      // a Clash document without "proxies"
    noOutboundsList,    // a core document without "outbounds"
    otherProgramFormat, // outbounds that name their kind by "protocol", as other cores write them
};

// Nodes dropped on the way, by kind of reason. The log keeps each node's own reason.
struct DropTally {
    int unsupportedType = 0; // a kind of node the core or the converter does not have
    int invalidValue = 0;    // a missing or wrong value, or a detour that cannot work
    int total() const { return unsupportedType + invalidValue; }
};

} // namespace ardo::parser
