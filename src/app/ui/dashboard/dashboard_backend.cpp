/*
 * Turns presses on the Home page into calls on the shared store. It keeps nothing but a guarded
 * pointer to that store, so a press is judged by the store's status at that moment.
 */
#include "ui/dashboard/dashboard_backend.h"

#include "state/global_provider.h"

namespace ardo {

DashboardBackend::DashboardBackend(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_store(store) {}

DashboardBackend *DashboardBackend::create(QQmlEngine *, QJSEngine *) {
    return new DashboardBackend(GlobalProvider::instance());
}

void DashboardBackend::pressConnect() {
    GlobalProvider *s = m_store;
    if (!s || !s->isPreferenceLoaded() || s->isLoadingProfile() || s->coreStatus() == CoreStatus::loading)
        return;
    // Comes after the guard, so a press that is ignored leaves this flag alone too.
    s->setIsShopping(false);
    if (s->coreStatus() == CoreStatus::running)
        s->stopCore();
    else
        s->enable();
}

void DashboardBackend::chooseRouteMode(ClashModeType mode) {
    // A number below zero or past direct is dropped before it reaches the store.
    if (!m_store || static_cast<int>(mode) < 0 || mode > ClashModeType::direct)
        return;
    m_store->changeRouteMode(mode);
}

} // namespace ardo
