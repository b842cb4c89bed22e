#include "core/app_lifecycle.h"

#include <QGuiApplication>

namespace ardo {

namespace {
AppLifecycleState g_state = AppLifecycleState::resumed;
}

AppLifecycleState appLifecycleState() {
    return g_state;
}
void setAppLifecycleState(AppLifecycleState state) {
    g_state = state;
}

void followApplicationState() {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState s) {
        switch (s) {
        case Qt::ApplicationActive:
            g_state = AppLifecycleState::resumed;
            break;
        case Qt::ApplicationInactive:
            g_state = AppLifecycleState::inactive;
            break;
        case Qt::ApplicationHidden:
            g_state = AppLifecycleState::hidden;
            break;
        case Qt::ApplicationSuspended:
            g_state = AppLifecycleState::paused;
            break;
        }
    });
}

} // namespace ardo
