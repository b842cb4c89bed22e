// The last step of subscription parsing: every outbound a profile keeps must start in
// the pinned core, because the core refuses the whole configuration for one bad
// outbound. Each outbound is rebuilt from the fields the core accepts for its type,
// loses the fields that reach outside the node (interfaces, marks, files), has the
// values checked that the core validates when it starts, and is mended where the
// meaning is plain; otherwise it is dropped with a log line naming it.
#pragma once

#include "profiles/parser/tree_reader.h"

#include <optional>
#include <string>

namespace ardo::parser {

// Why the outbound cannot run in the core, or nullopt when it can (possibly after
// being mended in place).
std::optional<std::string> checkOutbound(ojson &outbound);

// Checks every outbound of the list and drops those that cannot run; then gives a
// node whose tag is one of the configuration's own tags, or repeats an earlier
// node's tag, a unique tag of its own; then drops outbounds whose "detour" names a
// tag that is not in the result, or that lead round in a circle. Drops are counted
// into `tally` when given.
void finishOutbounds(ojson &outbounds, DropTally *tally = nullptr);

// The plugin option text the core's SIP003 plugins read ("k=v;k2=v2"): pairs of
// key and value, with ";", "=" and "\" escaped so that a value cannot add an option.
std::string joinPluginOptions(const std::vector<std::pair<std::string, std::string>> &options);

} // namespace ardo::parser
