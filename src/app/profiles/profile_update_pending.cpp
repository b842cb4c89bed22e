#include "profiles/profile_item.h"

#include "state/types.h"

namespace ardo {

// Downloading subscriptions arrives with the network helpers; until then a refresh
// fails, and callers show or swallow that like any refresh failure.
QCoro::Task<> ProfileItem::update(bool isSilence, QString language)
{
    Q_UNUSED(language);
    refreshUpdateTime();
    if (!isSilence)
        throw APPException(QStringLiteral("profile refresh is not available"));
    co_return;
}

} // namespace ardo
