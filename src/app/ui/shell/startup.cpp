#include "ui/shell/startup.h"

#include "base/logger.h"
#include "base/startup_trace.h"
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
#include "ui/theme/font_list.h"
#include "ui/theme/fonts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <memory>
#include <utility>

namespace ardo {

namespace {

// The first frame of the process's first window, for the start-up trace.
void markFirstFrame(QQuickWindow *window) {
    static bool first = true;
    if (std::exchange(first, false))
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [] { startupMark("first frame"); },
            Qt::SingleShotConnection);
}

} // namespace

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine) {
    // The store is created once and lives for the process; QML reaches it as a singleton.
    // It comes before the QML set-up, which waits for the font list: the list may still
    // be read on its worker meanwhile.
    static const bool fontsFollowStore = [] {
        GlobalProvider *store = GlobalProvider::instance();
        startupMark("store");
        setupFonts(store);
        startupMark("fonts");
        return true;
    }();
    Q_UNUSED(fontsFollowStore);
    setUpQml(engine);
    startupMark("QML set up");
    engine.load(QUrl(QStringLiteral("qrc:/ArdoVPN/App/Main.qml")));
    startupMark("main window loaded");
    if (engine.rootObjects().isEmpty()) {
        logError() << "the main window could not be created";
        return nullptr;
    }
    return qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}

void endPurchasesWithProgram(QCoreApplication &app) {
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { cancelPayment(); });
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
    // Waited for when appMain returns, before the application object goes.
    const std::future<void> fontList = listFontsInBackground();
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
    startupMark("state folders checked, program log");
    endPurchasesWithProgram(app);

    // The window and its engine exist only while shown (or on the task bar); hidden to
    // the tray they are deleted and made again on Show.
    QPointer<QQmlApplicationEngine> engine;
    WindowController *windows = WindowController::instance();
    windows->buildWindowsWith([&engine]() -> QQuickWindow * {
        auto made = std::make_unique<QQmlApplicationEngine>();
        QQuickWindow *window = loadMainWindow(*made);
        if (!window)
            return nullptr;
        markFirstFrame(window);
        // Deleting the engine deletes the window it loaded.
        engine = made.release();
        return window;
    });
    receiveLaunches(instance, &app);
    const bool startHidden = arguments.contains(QLatin1String(autostart::kHiddenArgument));
    // Started at login: wait in the tray without a window, or on the task bar where
    // there is no tray.
    if (!startHidden)
        windows->showWindow();
    else if (!windows->isTrayAvailable())
        windows->minimize();
    startupMark("shown");
    if (!startHidden && !windows->window())
        return 1;
    windows->receiveArguments(arguments);

    // The tray icon after the window's first frame: nothing of it is drawn in the
    // window, and its registration with the panel costs the first frame time.
    Tray tray(GlobalProvider::instance());
    QObject::connect(windows, &WindowController::quitRequested, &tray, [&tray] { tray.destopQuit(); });
    auto setUpTray = [&tray] {
        tray.setup();
        startupMark("tray");
    };
    if (QQuickWindow *window = windows->window(); window && window->isVisible())
        QObject::connect(window, &QQuickWindow::frameSwapped, &tray, setUpTray, Qt::SingleShotConnection);
    // Hidden, minimised, or a window that draws nothing yet: not later than this.
    QTimer::singleShot(startHidden ? 0 : 1000, &tray, &Tray::setup);
    const int code = QApplication::exec();
    delete engine.data();
    // The last save may still be on its way to the disk.
    PreferenceStore::finishWrites();
    return code;
}

} // namespace ardo
