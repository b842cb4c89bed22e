#include "state/startup.h"

#include "core/app_lifecycle.h"
#include "platform/single_instance.h"
#include "state/global_provider.h"
#include "state/logger.h"
#include "ui/tray.h"
#include "ui/window_controller.h"

#include <QApplication>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace ardo {

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Color Emoji")});
    QApplication::setFont(font);

    followApplicationState();
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The store is created once and lives for the process; QML reaches it as a singleton.
    GlobalProvider::instance();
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
