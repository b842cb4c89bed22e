/*
 * Holds the colours shown now and fades them to the other scheme when the store's dark mode
 * changes. setDark starts the animation, whose every value goes through blend, which recomputes
 * all roles from the colours saved at the start of the fade and then signals once.
 */
#include "ui/theme/palette.h"

#include "state/global_provider.h"

#include <QQmlEngine>

namespace ardo {

namespace {

QColor mix(const QColor &from, const QColor &to, qreal t) {
    // The end of a fade gives the scheme's exact colour, free of rounding. Before that each
    // channel is interpolated: 0.2 to 0.6 at t = 0.25 gives 0.3.
    if (t >= 1)
        return to;
    auto lerp = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

Palette::Palette(bool dark)
    : m_dark(dark) {
    for (int role = 0; role < RoleCount; ++role)
        m_current[role] = schemeColor(Role(role), dark);
    m_fade.setDuration(fadeDuration());
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { blend(v.toReal()); });
}

Palette *Palette::instance() {
    static Palette *palette = [] {
        GlobalProvider *store = GlobalProvider::instance();
        auto *p = new Palette(store->useDarkMode());
        connect(store, &GlobalProvider::useDarkModeChanged, p,
                [p, store] { p->setDark(store->useDarkMode()); });
        return p;
    }();
    return palette;
}

Palette *Palette::create(QQmlEngine *, QJSEngine *) {
    auto *palette = instance();
    QQmlEngine::setObjectOwnership(palette, QQmlEngine::CppOwnership);
    return palette;
}

void Palette::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    // Saved before the start, as blend reads it from the first value on.
    m_from = m_current;
    // Starting a running animation does nothing, so a change during a fade needs the stop.
    m_fade.stop();
    m_fade.start();
    Q_EMIT darkChanged();
}

void Palette::blend(qreal progress) {
    for (int role = 0; role < RoleCount; ++role)
        m_current[role] = mix(m_from[role], schemeColor(Role(role), m_dark), progress);
    Q_EMIT colorsChanged();
}

} // namespace ardo
