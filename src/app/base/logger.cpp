#include "base/logger.h"

namespace ardo::log {

namespace {

#ifdef QT_NO_DEBUG
constexpr QtMsgType kLowest = QtWarningMsg;
#else
constexpr QtMsgType kLowest = QtInfoMsg;
#endif

} // namespace

const QLoggingCategory &category(Area area) {
    // Named once, alive for the process; QLoggingCategory keeps the name pointer.
    static const QLoggingCategory app("ardo", kLowest);
    static const QLoggingCategory base("ardo.base", kLowest);
    static const QLoggingCategory platform("ardo.platform", kLowest);
    static const QLoggingCategory net("ardo.net", kLowest);
    static const QLoggingCategory l10n("ardo.l10n", kLowest);
    static const QLoggingCategory settings("ardo.settings", kLowest);
    static const QLoggingCategory profiles("ardo.profiles", kLowest);
    static const QLoggingCategory core("ardo.core", kLowest);
    static const QLoggingCategory service("ardo.service", kLowest);
    static const QLoggingCategory state("ardo.state", kLowest);
    static const QLoggingCategory ui("ardo.ui", kLowest);
    static const QLoggingCategory cli("ardo.cli", kLowest);
    static const QLoggingCategory host("ardo.host", kLowest);
    switch (area) {
    case Area::base:
        return base;
    case Area::platform:
        return platform;
    case Area::net:
        return net;
    case Area::l10n:
        return l10n;
    case Area::settings:
        return settings;
    case Area::profiles:
        return profiles;
    case Area::core:
        return core;
    case Area::service:
        return service;
    case Area::state:
        return state;
    case Area::ui:
        return ui;
    case Area::cli:
        return cli;
    case Area::host:
        return host;
    case Area::app:
        break;
    }
    return app;
}

} // namespace ardo::log
