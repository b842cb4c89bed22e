#include "ui/shell/startup.h"

#include "base/logger.h"
#include "base/types.h"
#include "platform/activation_token.h"
#include "platform/app_paths.h"
#include "platform/autostart.h"
#include "platform/preference_store.h"
#include "platform/single_instance.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "ui/editor/subscription_link.h"
#include "ui/logs/program_log.h"
#include "ui/shell/qml_setup.h"
#include "ui/shell/tray.h"
#include "ui/shell/window_controller.h"
#include "ui/theme/fonts.h"

#include <QApplication>
#include <QMessageBox>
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
    QObject *root = engine.rootObjects().first();
    // A purchase still waited for is dropped with the window that shows its outcome.
    QObject::connect(root, &QObject::destroyed, [] { cancelPayment(); });
    return qobject_cast<QQuickWindow *>(root);
}

void receiveLaunches(SingleInstance &instance, QObject *context) {
    // Subscription links, from this launch's arguments or a later launch's, open the
    // editor with the link's address.
    QObject::connect(WindowController::instance(), &WindowController::protocolUrlReceived, context,
                     [](const QString &url) { importSubscriptionLink(url); });
    // A later launch brings the window back and hands over its arguments.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, context, [](const QStringList &args) {
        activation::useForNextActivation(activation::tokenIn(args));
        WindowController::instance()->showWindow();
        WindowController::instance()->receiveArguments(args);
    });
}

int appMain(QApplication &app, SingleInstance &instance, const QStringList &arguments) {
    // The state folders are checked before anything is read from or written to them.
    try {
        paths::checkStateFolders();
    } catch (const std::exception &e) {
        const QString why = exceptionText(e);
        logError() << "state folder refused:" << why;
        QMessageBox::critical(nullptr, QApplication::applicationName(), why);
        return 1;
    }
    // From here the program's records also go to the Logs page and program.log.
    ProgramLog::install();
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    if (!window)
        return 1;
    // The window decides whether the core is polled: shown and active means resumed.
    WindowController::instance()->attach(window);

    Tray tray(GlobalProvider::instance());
    tray.setup();
    QObject::connect(WindowController::instance(), &WindowController::quitRequested, &tray,
                     [&tray] { tray.destopQuit(); });

    receiveLaunches(instance, &app);
    WindowController::instance()->receiveArguments(arguments);
    // Started at login: wait in the tray, or on the task bar where there is none.
    if (!arguments.contains(QLatin1String(autostart::kHiddenArgument)))
        WindowController::instance()->showWindow();
    else if (!WindowController::instance()->isTrayAvailable())
        WindowController::instance()->minimize();
    const int code = QApplication::exec();
    // The last save may still be on its way to the disk.
    PreferenceStore::finishWrites();
    return code;
}

} // namespace ardo
