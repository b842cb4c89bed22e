#include "state/startup.h"

#include "platform/single_instance.h"
#include "state/global_provider.h"
#include "state/logger.h"
#include "ui/shell/qml_setup.h"
#include "ui/theme/fonts.h"
#include "ui/tray.h"
#include "ui/window_controller.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace ardo {

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine) {
    setUpQml(engine);
    // The store is created once and lives for the process; QML reaches it as a singleton.
    setupFonts(GlobalProvider::instance());
    engine.load(QUrl(QStringLiteral("qrc:/ArdoVPN/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        logError() << "the main window could not be created";
        return nullptr;
    }
    return qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}

int appMain(QApplication &app, SingleInstance &instance, const QStringList &arguments) {
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    if (!window)
        return 1;
    // The window decides whether the core is polled: shown and active means resumed.
    WindowController::instance()->attach(window);

    Tray tray(GlobalProvider::instance());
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
