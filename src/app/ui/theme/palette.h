// The colour roles for the pages (the QML singleton Palette): the light or the dark
// Material 3 scheme as GlobalProvider.useDarkMode says, fading over 200 ms when it
// changes. The role values are generated (palette_roles.h).
#pragma once

#include "ui/theme/palette_roles.h"

#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

// The base is named in full: the QML type tooling finds it only by that name.
class Palette : public ardo::PaletteRoles {
    Q_OBJECT
    // Not "Palette": QtQuick has a type of that name, and it wins in the pages.
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(int fadeDuration READ fadeDuration CONSTANT)
public:
    // Follows the process store from its first use on.
    static Palette *instance();
    static Palette *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return m_dark; }
    static int fadeDuration() { return 200; }
    static QColor schemeColor(Role role, bool dark) { return QColor((dark ? kDark : kLight)[role]); }

    // Fades to the other scheme; a change during a fade starts from the colours shown.
    void setDark(bool dark);

Q_SIGNALS:
    void darkChanged();

private:
    explicit Palette(bool dark);
    void blend(qreal progress);

    bool m_dark = false;
    std::array<QColor, RoleCount> m_from{};
    QVariantAnimation m_fade;
};

} // namespace ardo
