// Subscription content parsing: core JSON documents and Clash YAML documents become
// the list of core outbounds that the configuration builder appends.
#pragma once

#include "profiles/profile_item.h"

#include <QByteArray>

namespace ardo {

struct ProfileRes {
    ojson outbounds = ojson::array();
    ProfileType profileType = ProfileType::unknow;
};

// The outbounds of a subscription body or local node document. Throws APPException
// when nothing usable is found: the localised "Failed to parse subscription.",
// followed by the reason in the same language (a syntax error's line and column, a
// missing list, another program's format, or how many nodes were dropped and why).
ProfileRes tryParseOutbound(const QByteArray &text);

} // namespace ardo
