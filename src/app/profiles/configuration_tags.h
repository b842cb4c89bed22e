// The tags the core configuration uses itself, kept apart from template.h so that
// the parser can read them without the builder's interface.
#pragma once

#include <string>
#include <vector>

namespace ardo {

// Every tag the configuration itself uses (outbounds, inbounds, DNS servers, rule
// sets), so that profile nodes can keep clear of them.
const std::vector<std::string> &configurationTags();

} // namespace ardo
