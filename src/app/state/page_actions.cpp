// The store's operations as the pages call them.
#include "state/global_provider.h"

#include "l10n/app_localizations.h"
#include "state/notice_service.h"

namespace ardo {

// Adapts a Result task to the value-less task QML awaits: a failure held in the Result is dropped
// here, so the operation must report it itself.
QCoro::Task<> GlobalProvider::discardResult(QCoro::Task<Result<int>> operation) {
    co_await std::move(operation);
}

void GlobalProvider::fallBackFromNodes() {
    // Any status but running counts, loading included.
    if (m_screenIndex == 3 && m_coreStatus != CoreStatus::running)
        setScreenIndex(0);
}

void GlobalProvider::pressConnect() {
    // A press during loading is dropped, not queued.
    if (m_isLoadingProfile || m_coreStatus == CoreStatus::loading)
        return;
    setIsShopping(false);
    if (m_coreStatus == CoreStatus::running)
        stopCore();
    else
        enable();
}

void GlobalProvider::chooseRouteMode(int mode) {
    // Checked before the cast: a mode placed after direct in the enum would be refused here.
    if (mode < 0 || mode > static_cast<int>(ClashModeType::direct))
        return;
    changeRouteMode(static_cast<ClashModeType>(mode));
}

void GlobalProvider::tapNode(const QString &name) {
    for (const NodeItem &n : m_proxyNodes) {
        if (n.name == name) {
            // switchNode takes the node by value, so its copy stays valid if the list is replaced
            // while it waits.
            switchNode(n);
            return;
        }
    }
}

void GlobalProvider::testNode(const QString &name) {
    updateSingleDelay(name);
}

QCoro::QmlTask GlobalProvider::testAllNodes() {
    return discardResult(updateAllDelay());
}

double GlobalProvider::cacheSize() const {
    return coreHandler ? static_cast<double>(coreHandler->getCacheSize()) : 0.0;
}

void GlobalProvider::cleanCache() {
    if (!coreHandler)
        return;
    const auto r = coreHandler->cleanCoreCache();
    if (r.isFailure())
        showSnack(r.message.value_or(QString()), true);
    else
        showSnack(appLocalizations().cleaned());
}

} // namespace ardo
