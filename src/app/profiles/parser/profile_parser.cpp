#include "profiles/parser/profile_parser.h"

#include "base/logger.h"
#include "base/types.h"
#include "l10n/app_localizations.h"
#include "profiles/parser/kite.h"
#include "profiles/parser/outbound_check.h"

namespace ardo {

ProfileRes tryParseOutbound(const QByteArray &text) {
    ProfileRes result;
    // JSON is YAML too, so the Clash reader would see the same top-level keys: a
    // JSON document without "proxies" cannot succeed there, and is not read twice.
    bool clashPossible = true;
    try {
        ojson document = parser::readCoreJsonDocument(text);
        clashPossible = document.is_object() && document.contains("proxies");
        parser::Sing2Sing sing(std::move(document));
        result.outbounds = std::move(sing.outbounds);
        result.profileType = ProfileType::singBox;
    } catch (const std::exception &e) {
        logInfo() << "Not a core document:" << e.what();
    }
    if (clashPossible) {
        try {
            parser::Clash2Kite clash(text);
            parser::Kite2Sing sing({&clash});
            result.outbounds = std::move(sing.outbounds);
            result.profileType = ProfileType::clash;
        } catch (const std::exception &e) {
            logInfo() << "Not a Clash document:" << e.what();
        }
    }
    // Only outbounds the core will start with leave here.
    parser::finishOutbounds(result.outbounds);
    if (result.outbounds.empty())
        throw APPException(appLocalizations().failedToParseSubscription());
    return result;
}

} // namespace ardo
