// The shared leveled logger, one category per area of the code ("ardo.core",
// "ardo.profiles", ...), chosen from the calling file's folder, so that one area can
// be turned up with QT_LOGGING_RULES="ardo.core.info=true". Info records only in
// development builds; warnings and errors always. Never log secrets, subscription
// addresses or the core configuration.
#pragma once

#include <QLoggingCategory>

#include <string_view>

namespace ardo::log {

enum class Area { app, base, platform, net, l10n, settings, profiles, core, service, state, ui, cli, host };

// The area of a source file, from its path: src/app/<area>/... or src/host/...
consteval Area areaOf(std::string_view file) {
    constexpr std::string_view app = "src/app/";
    if (file.find("src/host/") != std::string_view::npos)
        return Area::host;
    const auto at = file.rfind(app);
    if (at == std::string_view::npos)
        return Area::app;
    const std::string_view rest = file.substr(at + app.size());
    const std::string_view folder = rest.substr(0, rest.find('/'));
    constexpr std::pair<std::string_view, Area> known[] = {{"base", Area::base},
                                                           {"platform", Area::platform},
                                                           {"net", Area::net},
                                                           {"l10n", Area::l10n},
                                                           {"settings", Area::settings},
                                                           {"profiles", Area::profiles},
                                                           {"core", Area::core},
                                                           {"service", Area::service},
                                                           {"state", Area::state},
                                                           {"ui", Area::ui},
                                                           {"cli", Area::cli}};
    for (const auto &[name, area] : known)
        if (folder == name)
            return area;
    return Area::app;
}

const QLoggingCategory &category(Area area);

// A category function per area, as Qt's logging macros take them.
template <Area area> const QLoggingCategory &areaCategory() {
    return category(area);
}

} // namespace ardo::log

#define logInfo() qCInfo(::ardo::log::areaCategory<::ardo::log::areaOf(__FILE__)>).noquote()
#define logWarning() qCWarning(::ardo::log::areaCategory<::ardo::log::areaOf(__FILE__)>).noquote()
#define logError() qCCritical(::ardo::log::areaCategory<::ardo::log::areaOf(__FILE__)>).noquote()
