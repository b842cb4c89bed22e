// The profile collection: add, remove, refresh one on request, refresh all due ones.
#include "state/global_provider.h"

#include "base/logger.h"
#include "state/notice_service.h"

#include <algorithm>

namespace ardo {

void GlobalProvider::addProfile(std::unique_ptr<ProfileItem> profile) {
    profile->setParent(this);
    m_allProfile.push_back(profile.release());
    Q_EMIT allProfileChanged();
    notify();
}

void GlobalProvider::removeProfile(const QString &id) {
    std::vector<ProfileItem *> kept;
    for (ProfileItem *p : m_allProfile) {
        if (p->id() == id)
            p->deleteLater();
        else
            kept.push_back(p);
    }
    m_allProfile = std::move(kept);
    if (m_usingProfileId == id) {
        m_usingProfileId.clear();
        Q_EMIT usingProfileIdChanged();
        m_usingProfile = nullptr;
    }
    Q_EMIT allProfileChanged();
    notify();
}

QCoro::Task<Result<int>> GlobalProvider::updateProfile(QPointer<ProfileItem> profile, bool slience) {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    std::optional<QString> error;
    try {
        if (!profile)
            throw APPException(QStringLiteral("the profile is gone"));
        const QString id = profile->id();
        co_await profile->update(false, m_language);
        if (!self)
            co_return Result<int>::failure(QStringLiteral("the store is gone"));
        if (m_coreStatus == CoreStatus::running && m_usingProfileId == id) {
            const auto reconnected = co_await enable();
            Q_UNUSED(reconnected);
        }
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    if (error && !slience)
        showSnack(*error, false, true);
    notify();
    if (error) {
        Result<int> r;
        r.failed = true;
        r.message = error;
        co_return r;
    }
    co_return Result<int>::success(0);
}

QCoro::Task<> GlobalProvider::updateAllProfile() {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    if (m_isUpdatingAllProfile)
        co_return;
    const auto isDue = [](const ProfileItem *p) {
        return p->isNeedUpdate() && p->isPaid() && !p->isTimeout();
    };
    // This runs every second: a pass with nothing due touches no state.
    if (std::none_of(m_allProfile.begin(), m_allProfile.end(), isDue))
        co_return;
    std::vector<QPointer<ProfileItem>> snapshot(m_allProfile.begin(), m_allProfile.end());
    m_isUpdatingAllProfile = true;
    Q_EMIT isUpdatingAllProfileChanged();
    int refreshed = 0;
    for (const QPointer<ProfileItem> &p : snapshot) {
        // Checked again at its turn: an earlier refresh may have taken a while.
        if (!p || !isDue(p))
            continue;
        try {
            co_await p->update(true);
            if (!self)
                co_return;
            ++refreshed;
        } catch (const std::exception &e) {
            logError() << "background refresh failed:" << exceptionText(e);
        }
    }
    m_isUpdatingAllProfile = false;
    Q_EMIT isUpdatingAllProfileChanged();
    if (refreshed > 0)
        notify();
}

} // namespace ardo
