// The rules behind what the pages show: times, byte counts, latency figures, node
// names, the version row, width classes and the navigation layout. Pure functions,
// so each rule is checked by a table test rather than through a window.
#pragma once

#include "base/types.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace ardo::display {

// Elapsed time of the connect control: hh:mm:ss, hours modulo 100.
QString formatTime(std::int64_t seconds);

// Binary multiples with two decimals ("1.50 KB"); negative counts read as 0.
QString formatBytes(std::int64_t bytes);

// The latency figure: "-1" when unmeasured, otherwise half the delay cut toward zero.
QString delayText(int delay);
// What a screen reader says for the figure: with its unit when measured ("75 ms").
QString delayName(int delay);

enum class DelayClass { slow, fair, fast, none };
// > 400 slow, 201..400 fair, 1..200 fast, everything else none.
DelayClass delayClass(int delay);

// A node card's two lines. The automatic group shows the member it uses, or its
// own localised name while it uses none.
struct NodeDisplay {
    QString title;
    QString detail;
    bool titleMuted = false;  // the group's title is grey
    bool detailMuted = false; // an ordinary node's type is grey
};
NodeDisplay nodeDisplay(const QString &name, const QString &type, const QString &now,
                        const QString &autoSelectLabel);

// The dashboard's remote-node text: the localised group name, and " (member)" when an
// automatic group uses one.
QString remoteNodeText(const QString &name, const QString &now, const QString &autoSelectLabel);

// The settings page's version text: "1.0.0", or "1.0.0 -> 1.0.1" when the service
// announces another version (an empty announcement counts as another).
QString versionText(const QString &version, const QString &currentVersion);
bool updateOffered(const QString &version, const QString &currentVersion);

// The five width classes: < 576, < 768, < 992, < 1200, and wider. A width that is not
// a number falls in the first.
int widthClass(double width);

// Holds five values and returns the one of the width's class.
template <typename T> struct BreakPoint {
    std::array<T, 5> values;
    const T &select(double width) const { return values[static_cast<std::size_t>(widthClass(width))]; }
};

// The navigation controls by window width: the bottom bar up to 1000, a rail of
// symbols up to 1500, a rail with labels and the theme switch beyond.
enum class NavLayout { bottomBar, collapsedRail, extendedRail };
NavLayout navLayout(double width);

// The switch between bar and rail, driven by one progress value p from 0 (bar) to 1
// (rail): the bar leaves during the first half, the rail comes in during the second.
// Each grows over the middle of its half and slides over its end, on an emphasised
// ease-in-out curve. All values run from 0 (gone) to 1 (in place).
struct NavMotion {
    double railSize = 0;
    double railSlide = 0;
    double barSize = 0;
    double barSlide = 0;
};
NavMotion navMotion(double progress);

// The top-level pages a navigation control offers: Home, Profiles, Settings, and
// Nodes and Connections only while the core runs. Positions equal the pages' screen indexes.
QList<ScreenId> destinations(bool coreRunning);
// A destination's symbol (Material Icons): filled while not selected, outlined while
// selected.
QString destinationSymbol(ScreenId screen, bool selected);

// The tray icon's tool tip: the status, and the node on a line of its own. Node names
// come from subscriptions, and XEmbed trays show a tool tip as rich text when its first
// line looks like markup; the first line holds only our own words.
QString trayToolTip(bool running, const QString &appTitle, const QString &statusText,
                    const QString &nodeText);

} // namespace ardo::display
