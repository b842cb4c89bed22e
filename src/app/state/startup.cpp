#include "state/startup.h"

#include "core/app_lifecycle.h"
#include "platform/single_instance.h"
#include "state/global_provider.h"
#include "state/logger.h"
#include "ui/theme/fonts.h"
#include "ui/tray.h"
#include "ui/window_controller.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace ardo {

int appMain(QApplication &app, SingleInstance &instance, const QStringList &arguments) {
    QQuickStyle::setStyle(QStringLiteral("Material"));

    followApplicationState();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The store is created once and lives for the process; QML reaches it as a singleton.
    setupFonts(GlobalProvider::instance());
    engine.load(QUrl(QStringLiteral("qrc:/ArdoVPN/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        logError() << "the main window could not be created";
        return 1;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    WindowController::instance()->attach(window);

    Tray tray;
    tray.setup();

    // Links and arguments from later launches reach the running program.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &app, [](const QStringList &args) {
        WindowController::instance()->showWindow();
        WindowController::instance()->receiveArguments(args);
    });
    WindowController::instance()->receiveArguments(arguments);
    WindowController::instance()->showWindow();
    return QApplication::exec();
}

} // namespace ardo
