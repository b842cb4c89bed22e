// The shared leveled logger, one category per area of the code ("ardo.core",
// "ardo.profiles", ...), chosen at compile time from the calling file's folder, so one
// area can be turned up with QT_LOGGING_RULES="ardo.core.info=true". Info records only
// in development builds; warnings and errors always. Never log secrets, subscription
// addresses or the core configuration.
#pragma once

#include <QLoggingCategory>

#include <array>
#include <string_view>

namespace ardo::log {

struct Area {
    std::string_view folder; // src/app/<folder>/, or src/host/ for "host"
    const char *category;
};

// The first entry is for files outside the areas.
inline constexpr std::array kAreas{
    Area{"", "ardo"},
    Area{"base", "ardo.base"},
    Area{"platform", "ardo.platform"},
    Area{"net", "ardo.net"},
    Area{"l10n", "ardo.l10n"},
    Area{"settings", "ardo.settings"},
    Area{"profiles", "ardo.profiles"},
    Area{"core", "ardo.core"},
    Area{"service", "ardo.service"},
    Area{"state", "ardo.state"},
    Area{"ui", "ardo.ui"},
    Area{"cli", "ardo.cli"},
    Area{"host", "ardo.host"},
};

// The index in kAreas of a source file, from its path.
consteval std::size_t areaOf(std::string_view file) {
    std::string_view folder = "host";
    if (file.find("src/host/") == std::string_view::npos) {
        constexpr std::string_view app = "src/app/";
        const auto at = file.rfind(app);
        if (at == std::string_view::npos)
            return 0;
        const std::string_view rest = file.substr(at + app.size());
        folder = rest.substr(0, rest.find('/'));
    }
    for (std::size_t i = 1; i < kAreas.size(); ++i)
        if (kAreas[i].folder == folder)
            return i;
    return 0;
}

const QLoggingCategory &category(std::size_t area);

// A category function per area, as Qt's logging macros take them.
template <std::size_t area> const QLoggingCategory &areaCategory() {
    return category(area);
}

} // namespace ardo::log

#define logInfo() qCInfo(::ardo::log::areaCategory<::ardo::log::areaOf(__FILE__)>).noquote()
#define logWarning() qCWarning(::ardo::log::areaCategory<::ardo::log::areaOf(__FILE__)>).noquote()
#define logError() qCCritical(::ardo::log::areaCategory<::ardo::log::areaOf(__FILE__)>).noquote()
