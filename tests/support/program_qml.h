// An engine set up the way the program sets up its own, for tests that load parts of
// the window without the whole start-up: Material style, coroutine types, symbol
// font, import path, and the application font of a light English window.
#pragma once

#include "ui/shell/qml_setup.h"
#include "ui/theme/fonts.h"

#include <QQmlEngine>

namespace ardo::test {

inline void setUpLikeTheProgram(QQmlEngine &engine) {
    setUpQml(engine);
    registerFontAliases();
    Fonts::instance()->follow(false, QStringLiteral("en_US"));
}

} // namespace ardo::test
