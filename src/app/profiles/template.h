// The core configuration: a fixed base document and the builder that fills in the
// per-run values, the enabled inbounds, the profile's outbounds and the DNS routing.
#pragma once

#include "base/ojson.h"
#include "base/types.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace ardo {

// Routing-mode words as the core's control API names them.
inline const QString CLASH_MODE_GLOBAL = QStringLiteral("proxy");
inline const QString CLASH_MODE_DIRECT = QStringLiteral("direct");
inline const QString CLASH_MODE_RULE = QStringLiteral("rules");

// The mixed inbound always listens here.
inline constexpr int kMixedInboundPort = 9111;

// The base configuration, built once from the endpoint settings; never modified.
const ojson &singBoxTemplate();

// Thrown when an outbound lacks a string "tag".
class TemplateTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A complete configuration for one run. cacheFile: the core cache database, or none.
ojson buildTemplate(const std::optional<QString> &cacheFile, const QString &controller, const QString &secret,
                    ClashModeType mode, bool mixedEnabled, bool tunEnabled, IPRoute ipRoute,
                    const ojson &outbounds, bool fakeIp);

} // namespace ardo
