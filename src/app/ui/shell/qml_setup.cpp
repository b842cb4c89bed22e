#include "ui/shell/qml_setup.h"

#include <QCoroQml>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickStyle>

namespace ardo {

void setUpQml(QQmlEngine &engine) {
    static const bool once = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QCoro::Qml::registerTypes();
        // The pages' symbols, by ligature name ("home", "settings"). Added after the
        // system's fonts are listed, so that this copy takes the place of a system copy
        // of the family: Debian's is read from WOFF2, which is unpacked on first use.
        QFontDatabase::hasFamily(QStringLiteral("Material Icons"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/ArdoVPN/assets/fonts/MaterialIcons-Regular.ttf"));
        return true;
    }();
    Q_UNUSED(once);
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace ardo
