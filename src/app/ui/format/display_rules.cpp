/*
 * Turns raw numbers, names and states into the texts, classes and layout values that are shown.
 * Some rules build on others: delayName uses delayClass and delayText, and versionText uses
 * updateOffered, so a changed threshold or comparison reaches both. Odd input gets a fallback
 * instead of an error: negative times and byte counts read as 0, and a width that is not a number
 * counts as narrow.
 */
#include "ui/format/display_rules.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

namespace ardo::display {

QString formatTime(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 3725 seconds give 1, 62 % 60 = 2 and 5, so "01:02:05"; 360000 seconds are 100 hours and
    // start again at "00:00:00".
    return two((seconds / 3600) % 100) + QLatin1Char(':') + two((seconds / 60) % 60) + QLatin1Char(':') +
           two(seconds % 60);
}

QString formatBytes(std::int64_t bytes) {
    if (bytes < 0)
        bytes = 0;
    constexpr std::int64_t KB = 1024;
    constexpr std::int64_t MB = KB * 1024;
    constexpr std::int64_t GB = MB * 1024;
    constexpr std::int64_t TB = GB * 1024;
    constexpr std::int64_t PB = TB * 1024;
    if (bytes < KB)
        return QString::number(bytes) + QStringLiteral(" B");
    // 1536 bytes over 1024 are 1.5, shown as "1.50 KB". The unit is chosen by the exact byte
    // count, before any rounding.
    const auto scaled = [bytes](std::int64_t unit, const char *suffix) {
        const double rounded =
            std::round(static_cast<double>(bytes) / static_cast<double>(unit) * 100.0) / 100.0;
        return QString::number(rounded, 'f', 2) + QLatin1Char(' ') + QLatin1String(suffix);
    };
    if (bytes < MB)
        return scaled(KB, "KB");
    if (bytes < GB)
        return scaled(MB, "MB");
    if (bytes < TB)
        return scaled(GB, "GB");
    // PB is the largest unit, so bigger counts only get a bigger number.
    if (bytes >= PB)
        return scaled(PB, "PB");
    return scaled(TB, "TB");
}

QString delayText(int delay) {
    // Tested before the division, since -1 / 2 is 0 and an unmeasured delay would read as "0".
    // Other values are halved: 301 gives "150".
    if (delay == -1)
        return QStringLiteral("-1");
    return QString::number(delay / 2); // integer division cuts toward zero
}

QString delayName(int delay) {
    // The class none covers zero and everything below it, so those figures get no unit.
    if (delayClass(delay) == DelayClass::none)
        return delayText(delay);
    return delayText(delay) + QStringLiteral(" ms");
}

// The limits apply to the full delay, not to the halved figure on show: 401 is slow and reads
// "200".
DelayClass delayClass(int delay) {
    if (delay > 400)
        return DelayClass::slow;
    if (delay > 200)
        return DelayClass::fair;
    if (delay > 0)
        return DelayClass::fast;
    return DelayClass::none;
}

namespace {
const QString kAutoSelect = QStringLiteral("autoSelect");
}

NodeDisplay nodeDisplay(const QString &name, const QString &type, const QString &now,
                        const QString &autoSelectLabel) {
    // The group is recognised by its fixed internal name; the localised label is only ever output,
    // so a translation cannot change which case is taken.
    if (name != kAutoSelect)
        return {name, type, false, true};
    if (now.isEmpty())
        return {autoSelectLabel, type, true, false};
    return {now, autoSelectLabel, true, false};
}

QString remoteNodeText(const QString &name, const QString &now, const QString &autoSelectLabel) {
    QString text = name == kAutoSelect ? autoSelectLabel : name;
    if (!now.isEmpty())
        text += QStringLiteral(" (") + now + QLatin1Char(')');
    return text;
}

QString versionText(const QString &version, const QString &currentVersion) {
    return updateOffered(version, currentVersion) ? version + QStringLiteral(" -> ") + currentVersion
                                                  : version;
}

bool updateOffered(const QString &version, const QString &currentVersion) {
    return version != currentVersion;
}

int widthClass(double width) {
    // Comparisons with NaN are false, so without this test it would fall through to the widest
    // class.
    if (std::isnan(width) || width < 576)
        return 0;
    if (width < 768)
        return 1;
    if (width < 992)
        return 2;
    if (width < 1200)
        return 3;
    return 4;
}

NavLayout navLayout(double width) {
    // Written as a negation so that NaN also gets the bottom bar. The limits belong to the smaller
    // layout: 1000 is still bottomBar, 1500 still collapsedRail.
    if (!(width > 1000))
        return NavLayout::bottomBar;
    return width > 1500 ? NavLayout::extendedRail : NavLayout::collapsedRail;
}

namespace {
// Maps begin..end linearly to 0..1 and clamps outside it; begin and end must differ.
double within(double t, double begin, double end) {
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}
double emphasised(double t) {
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress(t);
}
} // namespace

NavMotion navMotion(double progress) {
    const double rail = within(progress, 0.5, 1.0);
    const double bar = 1.0 - within(progress, 0.0, 0.5);
    return {emphasised(within(rail, 0.2, 0.8)), emphasised(within(rail, 0.4, 1.0)),
            emphasised(within(bar, 0.2, 0.8)), emphasised(within(bar, 0.4, 1.0))};
}

// The first three keep their places in both lists, so their positions do not shift when the core
// starts or stops.
QList<ScreenId> destinations(bool coreRunning) {
    if (coreRunning)
        return {ScreenId::dashboard, ScreenId::profiles, ScreenId::settings, ScreenId::nodes,
                ScreenId::connections};
    return {ScreenId::dashboard, ScreenId::profiles, ScreenId::settings};
}

QString destinationSymbol(ScreenId screen, bool selected) {
    switch (screen) {
    case ScreenId::dashboard:
        return selected ? QStringLiteral("home_filled") : QStringLiteral("home");
    case ScreenId::profiles:
        return selected ? QStringLiteral("folder_open") : QStringLiteral("folder");
    case ScreenId::settings:
        return QStringLiteral("settings");
    case ScreenId::nodes:
        return selected ? QStringLiteral("location_on") : QStringLiteral("place");
    case ScreenId::connections:
        return QStringLiteral("swap_vert");
    }
    return {};
}

QString trayToolTip(bool running, const QString &appTitle, const QString &statusText,
                    const QString &nodeText) {
    // Without a node name the second line is left out, so the tip never ends in an empty line.
    if (!running || nodeText.isEmpty())
        return appTitle + QStringLiteral(": ") + statusText;
    return appTitle + QStringLiteral(": ") + statusText + QLatin1Char('\n') + nodeText;
}

} // namespace ardo::display
