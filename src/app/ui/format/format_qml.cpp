/*
 * Passes calls from QML on to the functions in display and converts the results to types QML can
 * take: enums become ints, structs become a map or single fields. C++ and QML share one object,
 * which instance makes and create hands to the engine. The rules themselves stay in display, so a
 * change of behaviour belongs there.
 */
#include "ui/format/format_qml.h"

#include "base/types.h"
#include "ui/format/display_rules.h"

#include <QQmlEngine>

namespace ardo {

Format *Format::instance() {
    // Made on the first call and kept until the process ends.
    static auto *format = new Format;
    return format;
}

Format *Format::create(QQmlEngine *, QJSEngine *) {
    auto *format = instance();
    // Without this the engine could delete the object along with itself, while instance would go
    // on returning the dangling pointer.
    QQmlEngine::setObjectOwnership(format, QQmlEngine::CppOwnership);
    return format;
}

QString Format::formatTime(int seconds) {
    return display::formatTime(seconds);
}
QString Format::formatBytes(double bytes) {
    // QML numbers are doubles; the cast drops any fraction.
    return display::formatBytes(static_cast<std::int64_t>(bytes));
}
QString Format::delayText(int delay) {
    return display::delayText(delay);
}
QString Format::delayName(int delay) {
    return display::delayName(delay);
}
int Format::delayClass(int delay) {
    // The cast relies on both DelayClass enums listing their values in the same order, from slow =
    // 0 to none = 3. A new value must go in the same place in both.
    return static_cast<int>(display::delayClass(delay));
}
QString Format::nodeTitle(const QString &name, const QString &type, const QString &now,
                          const QString &autoSelectLabel) {
    return display::nodeDisplay(name, type, now, autoSelectLabel).title;
}
QString Format::nodeDetail(const QString &name, const QString &type, const QString &now,
                           const QString &autoSelectLabel) {
    return display::nodeDisplay(name, type, now, autoSelectLabel).detail;
}
bool Format::nodeTitleMuted(const QString &name) {
    // titleMuted depends on the name alone, so the other arguments can stay empty.
    return display::nodeDisplay(name, {}, {}, {}).titleMuted;
}
QString Format::remoteNodeText(const QString &name, const QString &now, const QString &autoSelectLabel) {
    return display::remoteNodeText(name, now, autoSelectLabel);
}
QString Format::versionText(const QString &version, const QString &currentVersion) {
    return display::versionText(version, currentVersion);
}
bool Format::updateOffered(const QString &version, const QString &currentVersion) {
    return display::updateOffered(version, currentVersion);
}
int Format::widthClass(double width) {
    return display::widthClass(width);
}
QVariant Format::breakPoint(double width, const QVariant &xs, const QVariant &sm, const QVariant &md,
                            const QVariant &lg, const QVariant &xl) {
    // The order of the five values must follow widthClass: a width of 800 is class 2 and picks md.
    return display::BreakPoint<QVariant>{{xs, sm, md, lg, xl}}.select(width);
}
int Format::navLayout(double width) {
    // As with DelayClass, the order of the two NavLayout enums must agree.
    return static_cast<int>(display::navLayout(width));
}

QVariantMap Format::navMotion(double progress) {
    const auto m = display::navMotion(progress);
    // QML reads the values by these key names, so a renamed key must be renamed there too.
    return {{QStringLiteral("railSize"), m.railSize},
            {QStringLiteral("railSlide"), m.railSlide},
            {QStringLiteral("barSize"), m.barSize},
            {QStringLiteral("barSlide"), m.barSlide}};
}
QVariantList Format::destinations(bool coreRunning) {
    QVariantList out;
    for (const ScreenId screen : display::destinations(coreRunning))
        out.append(static_cast<int>(screen));
    return out;
}

QString Format::destinationSymbol(ScreenId screen, bool selected) {
    return display::destinationSymbol(screen, selected);
}

} // namespace ardo
