// Connecting and disconnecting: the store's operations that drive the core handler.
#include "state/global_provider.h"

#include "base/logger.h"
#include "l10n/app_localizations.h"
#include "state/notice_service.h"

#include <QCoroSignal>

namespace ardo {

namespace {
Result<int> failure(std::optional<ErrorType> type = std::nullopt) {
    Result<int> r;
    r.failed = true;
    r.errorType = type;
    return r;
}
} // namespace

QCoro::Task<Result<int>> GlobalProvider::enable() {
    // A connect asked for during start-up (the tray, a link) waits for the stored
    // profiles instead of reporting that there are none.
    if (!m_preferenceLoaded) {
        const QPointer<GlobalProvider> self(this);
        co_await qCoro(this, &GlobalProvider::preferenceLoadedChanged);
        if (!self)
            co_return failure();
    }
    if (!m_usingProfile) {
        for (ProfileItem *p : m_allProfile) {
            if (!p->content.isEmpty()) {
                setUsingProfileId(p->id());
                break;
            }
        }
    }
    if (!m_usingProfile) {
        showSnack(appLocalizations().noProfile(), true);
        setScreenIndex(int(ScreenId::profiles));
        co_return failure(ErrorType::noProfileSeleted);
    }
    setElapsedSeconds(0);
    Q_EMIT changed();

    // isLoadingProfile is reset however the block ends.
    struct LoadingGuard {
        GlobalProvider *store;
        ~LoadingGuard() { store->setIsLoadingProfile(false); }
    } guard{this};
    setIsLoadingProfile(true);
    NoticeService::instance()->dismiss();
    const auto stopped = co_await stopCore();
    Q_UNUSED(stopped);
    if (m_usingProfile && m_usingProfile->isNeedUpdate()) {
        // A silent refresh: its failure shows nothing and the connect goes on.
        const auto refreshed = co_await updateProfile(QPointer<ProfileItem>(m_usingProfile), true);
        Q_UNUSED(refreshed);
    }
    co_return co_await restartCore();
}

QCoro::Task<Result<int>> GlobalProvider::restartCore() {
    const auto stopped = co_await stopCore();
    Q_UNUSED(stopped);
    std::optional<QString> error;
    try {
        if (!coreHandler)
            throw APPException(appLocalizations().failedToStartCore());
        const auto installed = co_await coreHandler->isVPNInstalled();
        if (installed.isFailure()) {
            if (co_await requiredVPNPermission())
                coreHandler->installVPN();
            co_return failure();
        }
        if (!coreHandler->checkDeviceNetwork())
            throw APPException(appLocalizations().enableLocalNetwork());
        const ojson nodes = m_usingProfile ? m_usingProfile->nodes.get() : ojson::array();
        co_await coreHandler->runWithDefaultTemplate(m_routeType, m_enabledMixed, m_enabledTun, m_ipRoute,
                                                     nodes, m_tunMode == QLatin1String("fake-ip"));
        co_return Result<int>::success(0);
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    logError() << "connect failed:" << *error;
    // A core that would not start is an error that stays, with the way to its log.
    if (error->startsWith(appLocalizations().failedToStartCore()))
        NoticeService::instance()->showError(*error, NoticeService::Action::ShowCoreLog);
    else
        showSnack(*error);
    Result<int> r = failure();
    r.message = error;
    co_return r;
}

QCoro::Task<Result<int>> GlobalProvider::stopCore() {
    if (coreHandler) {
        const auto stopped = co_await coreHandler->stopCore();
        if (stopped.isFailure()) {
            Result<int> r;
            r.failed = true;
            r.message = stopped.message;
            r.errorType = stopped.errorType;
            co_return r;
        }
    }
    // Under the node mutex, and after ending every list computed before this point: a
    // poll of the old core that is still queued behind a latency test must not paint
    // its nodes over the emptied list.
    ++m_nodeListEpoch;
    const QPointer<GlobalProvider> self(this);
    co_await nodeMutex.acquire();
    if (!self)
        co_return Result<int>::success(0);
    setProxyNodes({});
    Q_EMIT changed();
    allNodes.clear();
    nodeMutex.release();
    co_return Result<int>::success(0);
}

QCoro::Task<Result<int>> GlobalProvider::quit() {
    // A mode lent to a payment goes back first: the core keeps the last one it was
    // given in its cache file and would start with it next time.
    if (coreHandler && coreHandler->coreStatus() == CoreStatus::running && coreHandler->clashApi()) {
        const auto r = co_await coreHandler->clashApi()->changeMode(m_routeType);
        Q_UNUSED(r);
    }
    co_return co_await stopCore();
}

QCoro::Task<bool> GlobalProvider::requiredVPNPermission() {
    const AppLocalizations &l = appLocalizations();
    if (m_agreePrivacyPolicy) {
        showSnack(l.vpnAccessRequired(), true);
        co_return true;
    }
    // The buttons: the privacy-policy link, then Cancel (false) and Agree (true).
    QStringList buttons;
    buttons << l.privacyPolicy() << l.cancel() << l.agree();
    const QString title = l.needNetworkExtension();
    const QString text = l.vpnConsentText();
    const auto answer = co_await m_consentQuestion->ask(title, text, buttons);
    if (!answer)
        co_return false;
    const bool agreed = answer->toBool();
    setAgreePrivacyPolicy(agreed);
    co_return agreed;
}

QCoro::Task<Result<int>> GlobalProvider::tryStopCore() {
    if (m_routeType != ClashModeType::direct && coreHandler && coreHandler->clashApi()) {
        const auto r = co_await coreHandler->clashApi()->changeMode(ClashModeType::direct);
        Q_UNUSED(r);
    }
    co_return Result<int>::success(0);
}

QCoro::Task<Result<int>> GlobalProvider::tryRecoverCore() {
    if (coreHandler && coreHandler->clashApi()) {
        const auto r = co_await coreHandler->clashApi()->changeMode(m_routeType);
        Q_UNUSED(r);
    }
    co_return Result<int>::success(0);
}

} // namespace ardo
