#include "ui/profiles/profiles_backend.h"

#include "base/logger.h"
#include "l10n/app_localizations.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "ui/common/page_task.h"
#include "ui/shell/clipboard.h"

namespace ardo {

ProfilesBackend::ProfilesBackend(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_profiles(new ProfileListModel(this)) {
    if (!store)
        return;
    m_profiles->update(store->allProfile(), store->usingProfileId());
    connect(store, &GlobalProvider::allProfileChanged, this, [this] {
        if (m_store)
            m_profiles->update(m_store->allProfile(), m_store->usingProfileId());
    });
    connect(store, &GlobalProvider::usingProfileIdChanged, this, [this] {
        if (m_store)
            m_profiles->setUsingProfileId(m_store->usingProfileId());
    });
    connect(store, &GlobalProvider::languageChanged, m_profiles, &ProfileListModel::refreshTexts);
}

ProfilesBackend *ProfilesBackend::create(QQmlEngine *, QJSEngine *) {
    return new ProfilesBackend(GlobalProvider::instance());
}

void ProfilesBackend::tapProfile(const QString &id) {
    GlobalProvider *s = m_store;
    ProfileItem *profile = s ? s->getProfileItemById(id) : nullptr;
    if (!profile || id == s->usingProfileId() || s->isLoadingProfile() || profile->isLoading())
        return;
    if (profile->isPaid())
        switchProfile(id);
    else
        s->userAPI->validateOrder(true, profile);
}

QCoro::Task<> ProfilesBackend::switchProfile(QString id) {
    const QPointer<GlobalProvider> s = m_store;
    s->setUsingProfileId(id);
    if (!s->usingProfile()) {
        showSnack(QStringLiteral("not selected item."));
        co_return;
    }
    co_await s->enable();
}

bool ProfilesBackend::isCovered(const QString &id) const {
    const ProfileItem *profile = m_store ? m_store->getProfileItemById(id) : nullptr;
    return !profile || profile->isLoading() || m_store->isLoadingProfile();
}

QCoro::QmlTask ProfilesBackend::refreshProfile(const QString &id) {
    if (isCovered(id))
        return nothingToDo();
    return discardResult(m_store->updateProfile(m_store->getProfileItemById(id)));
}

QCoro::QmlTask ProfilesBackend::recheckOrder(const QString &id) {
    if (isCovered(id))
        return nothingToDo();
    return discardResult(m_store->userAPI->validateOrder(false, m_store->getProfileItemById(id)));
}

QCoro::QmlTask ProfilesBackend::deleteProfile(const QString &id) {
    if (isCovered(id))
        return nothingToDo();
    return [](QPointer<GlobalProvider> store, QString id) -> QCoro::Task<> {
        if (!store)
            co_return;
        // The profile in use is stopped before it goes, so no core runs a configuration
        // whose profile no longer exists.
        if (store->usingProfileId() == id) {
            const auto stopped = co_await store->stopCore();
            if (!store)
                co_return;
            if (stopped.isFailure())
                logError() << "stopping before deleting the profile failed:"
                           << stopped.message.value_or(QString());
        }
        store->removeProfile(id);
    }(m_store, id);
}

void ProfilesBackend::shareProfile(const QString &id) {
    if (const ProfileItem *profile = m_store ? m_store->getProfileItemById(id) : nullptr) {
        Clipboard::setText(profile->content);
        showSnack(appLocalizations().profileCopied());
    }
}

QCoro::QmlTask ProfilesBackend::openShop() {
    return [](QPointer<GlobalProvider> store) -> QCoro::Task<> {
        if (!store)
            co_return;
        const auto ready = co_await store->userAPI->initPaymentAndPrices();
        if (store && !ready.isFailure())
            store->setIsShopping(true);
    }(m_store);
}

int ProfilesBackend::takeProfileToReveal() {
    if (!m_store)
        return -1;
    const QPointer<ProfileItem> wanted = m_store->profileToReveal;
    m_store->profileToReveal = nullptr;
    return wanted ? m_profiles->rowOf(wanted->id()) : -1;
}

} // namespace ardo
