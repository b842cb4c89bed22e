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
        // The pages' symbols, by ligature name ("home", "settings").
        QFontDatabase::addApplicationFont(QStringLiteral(":/ArdoVPN/assets/fonts/MaterialIcons-Regular.ttf"));
        return true;
    }();
    Q_UNUSED(once);
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace ardo
