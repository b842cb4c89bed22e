// The Profiles page's operations: tapping a card, its menu, deleting, sharing, the
// shop button and the scroll to a newly bought plan.
#include "state/global_provider.h"

#include "l10n/app_localizations.h"
#include "state/logger.h"
#include "state/notice_service.h"
#include "ui/shell/clipboard.h"

namespace ardo {

void GlobalProvider::setProfileToReveal(ProfileItem *profile) {
    profileToReveal = profile;
    Q_EMIT profileToRevealChanged();
}

void GlobalProvider::tapProfile(const QString &id) {
    ProfileItem *profile = getProfileItemById(id);
    // Ignores an unknown id, the profile already in use, and taps while a profile is loading.
    if (!profile || id == m_usingProfileId || m_isLoadingProfile || profile->isLoading())
        return;
    // An unpaid profile is not switched to; its order is validated instead.
    if (profile->isPaid())
        switchProfile(id);
    else
        userAPI->validateOrder(true, profile);
}

QCoro::Task<> GlobalProvider::switchProfile(QString id) {
    setUsingProfileId(id);
    // Tested only after the id is set, so enable is not reached without a profile in use.
    if (!m_usingProfile) {
        showSnack(QStringLiteral("not selected item."));
        co_return;
    }
    co_await enable();
}

QCoro::QmlTask GlobalProvider::refreshProfile(const QString &id) {
    // A null profile is accepted here: updateProfile turns it into a failed result.
    return discardResult(updateProfile(getProfileItemById(id)));
}

QCoro::QmlTask GlobalProvider::recheckOrder(const QString &id) {
    return discardResult(userAPI->validateOrder(false, getProfileItemById(id)));
}

QCoro::QmlTask GlobalProvider::deleteProfile(const QString &id) {
    // The store and id are passed as parameters, not captured: parameters are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    // The QPointer then shows whether the store survived the wait.
    return [](QPointer<GlobalProvider> self, QString id) -> QCoro::Task<> {
        // The profile in use is stopped before it goes, so no core runs a configuration
        // whose profile no longer exists.
        if (self->m_usingProfileId == id) {
            const auto stopped = co_await self->stopCore();
            if (!self)
                co_return;
            // A failed stop is only logged; the removal below still goes ahead.
            if (stopped.isFailure())
                logError() << "stopping before deleting the profile failed:"
                           << stopped.message.value_or(QString());
        }
        self->removeProfile(id);
    }(this, id);
}

void GlobalProvider::shareProfile(const QString &id) {
    if (const ProfileItem *profile = getProfileItemById(id)) {
        Clipboard::setText(profile->content);
        showSnack(appLocalizations().profileCopied());
    }
}

QCoro::QmlTask GlobalProvider::openShop() {
    return [](QPointer<GlobalProvider> self) -> QCoro::Task<> {
        const auto ready = co_await self->userAPI->initPaymentAndPrices();
        // The shop opens only after payment and prices were set up successfully; otherwise
        // isShopping keeps its value.
        if (self && !ready.isFailure())
            self->setIsShopping(true);
    }(this);
}

int GlobalProvider::takeProfileToReveal() {
    const QPointer<ProfileItem> wanted = profileToReveal;
    // Cleared as it is read, so a request is served once: a second call returns -1 until
    // setProfileToReveal names a profile again.
    profileToReveal = nullptr;
    return wanted ? m_allProfileModel->rowOf(wanted->id()) : -1;
}

} // namespace ardo
