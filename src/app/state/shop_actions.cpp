// The shop's Pay button: turns the chosen plan into a profile and starts its purchase.
#include "state/global_provider.h"

#include "l10n/app_localizations.h"
#include "state/notice_service.h"

namespace ardo {

QString GlobalProvider::localeKey() const {
    return parseLocale(m_language).toString();
}

void GlobalProvider::buyPlan(int tabIndex, const QString &planId) {
    if (planId.isEmpty()) {
        showSnack(appLocalizations().pleaseChoosePlan());
        return;
    }
    const ojson tabs = userAPI->priceTabs(localeKey());
    if (!tabs.is_array() || tabIndex < 0 || static_cast<std::size_t>(tabIndex) >= tabs.size())
        return;
    const ojson &tab = tabs[static_cast<std::size_t>(tabIndex)];
    if (!tab.is_object() || !tab.contains("item") || !tab["item"].is_array())
        return;
    // The last plan with that id counts, as the price list may repeat one.
    const ojson *plan = nullptr;
    for (const ojson &item : tab["item"])
        if (item.is_object() && item.contains("id") && item["id"].is_string() &&
            QString::fromStdString(item["id"].get<std::string>()) == planId)
            plan = &item;
    if (!plan)
        return;
    ProfileFields fields;
    fields.userID = userAPI->userId;
    fields.pladID = planId;
    const QString name = plan->contains("name") && (*plan)["name"].is_string()
                             ? QString::fromStdString((*plan)["name"].get<std::string>())
                             : QString();
    auto profile =
        std::make_unique<ProfileItem>(QString(), name, ProfileContentType::remote, std::move(fields));
    setIsShopping(false);
    if (profile->isCustom()) {
        // A custom plan is arranged with the vendor; nothing is kept here.
        userAPI->openContactURL();
        return;
    }
    // A free plan's profile carries the user's id, so a second purchase of it would
    // put a second profile with the same id in the collection: the one already there
    // is checked again instead.
    if (ProfileItem *known = profile->isFree() ? getProfileItemById(profile->id()) : nullptr) {
        setProfileToReveal(known);
        userAPI->validateOrder(false, known);
        return;
    }
    ProfileItem *added = profile.get();
    setProfileToReveal(added);
    addProfile(std::move(profile));
    if (added->isFree())
        userAPI->validateOrder(false, added);
    else
        userAPI->payOrder(added);
}

} // namespace ardo
