#include "profiles/parser/profile_parser.h"

#include "l10n/app_localizations.h"
#include "state/types.h"

namespace ardo {

// Until the core-JSON and Clash readers land, nothing is understood.
ProfileRes tryParseOutbound(const QByteArray &)
{
    throw APPException(appLocalizations().failedToParseSubscription());
}

} // namespace ardo
