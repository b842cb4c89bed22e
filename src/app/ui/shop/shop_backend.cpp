#include "ui/shop/shop_backend.h"

#include "l10n/app_localizations.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "state/notice_service.h"

namespace ardo {

ShopBackend::ShopBackend(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_store(store) {
    if (store)
        connect(store, &GlobalProvider::languageChanged, this, &ShopBackend::localeKeyChanged);
}

ShopBackend *ShopBackend::create(QQmlEngine *, QJSEngine *) {
    return new ShopBackend(GlobalProvider::instance());
}

QString ShopBackend::localeKey() const {
    return m_store ? parseLocale(m_store->language()).toString() : QString();
}

void ShopBackend::buyPlan(int tabIndex, const QString &planId) {
    GlobalProvider *s = m_store;
    if (!s)
        return;
    if (planId.isEmpty()) {
        showSnack(appLocalizations().pleaseChoosePlan());
        return;
    }
    const ojson tabs = s->userAPI->priceTabs(localeKey());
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
    fields.userID = s->userAPI->userId;
    fields.pladID = planId;
    const QString name = plan->contains("name") && (*plan)["name"].is_string()
                             ? QString::fromStdString((*plan)["name"].get<std::string>())
                             : QString();
    auto profile =
        std::make_unique<ProfileItem>(QString(), name, ProfileContentType::remote, std::move(fields));
    s->setIsShopping(false);
    if (profile->isCustom()) {
        // A custom plan is arranged with the vendor; nothing is kept here.
        noticeOnFailure(s->userAPI->openContactURL());
        return;
    }
    // A free plan's profile carries the user's id, so a second purchase of it would
    // put a second profile with the same id in the collection: the one already there
    // is checked again instead.
    if (ProfileItem *known = profile->isFree() ? s->getProfileItemById(profile->id()) : nullptr) {
        s->setProfileToReveal(known);
        s->userAPI->validateOrder(false, known);
        return;
    }
    ProfileItem *added = profile.get();
    s->setProfileToReveal(added);
    s->addProfile(std::move(profile));
    if (added->isFree())
        s->userAPI->validateOrder(false, added);
    else
        s->userAPI->payOrder(added);
}

} // namespace ardo
