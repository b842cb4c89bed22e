#include "ui/settings/settings_backend.h"

#include "l10n/app_localizations.h"
#include "platform/autostart.h"
#include "state/global_provider.h"
#include "state/notice_service.h"

namespace ardo {

SettingsBackend::SettingsBackend(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_store(store) {}

SettingsBackend *SettingsBackend::create(QQmlEngine *, QJSEngine *) {
    return new SettingsBackend(GlobalProvider::instance());
}

double SettingsBackend::cacheSize() const {
    return m_store && m_store->coreHandler ? static_cast<double>(m_store->coreHandler->getCacheSize()) : 0.0;
}

void SettingsBackend::cleanCache() {
    if (!m_store || !m_store->coreHandler)
        return;
    const auto r = m_store->coreHandler->cleanCoreCache();
    if (r.isFailure())
        showSnack(r.message.value_or(QString()), true);
    else
        showSnack(appLocalizations().cleaned());
}

bool SettingsBackend::startAtLogin() const {
    return autostart::isEnabled();
}

void SettingsBackend::setStartAtLogin(bool enabled) {
    if (!autostart::setEnabled(enabled))
        showSnack(appLocalizations().startAtLoginFailed().arg(autostart::entryPath()), true);
    Q_EMIT startAtLoginChanged();
}

} // namespace ardo
