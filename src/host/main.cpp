// Ardo_VPN: the host program. It claims the single instance, registers the method
// channel and the platform services, then hands over to the library's entry point.
#include "linux/native_channel_handler.h"

#include "base/startup_trace.h"
#include "platform/activation_token.h"
#include "platform/method_channel.h"
#include "platform/single_instance.h"
#include "ui/shell/startup.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    ardo::startupMark("main");
    QApplication app(argc, argv);
    ardo::startupMark("application");
    QApplication::setApplicationName(QStringLiteral("Ardo-VPN"));
    QApplication::setOrganizationName(QStringLiteral("ArdoVPN"));
    QApplication::setApplicationVersion(QStringLiteral(ARDO_VERSION));
    // The program lives in the tray; closing the window only hides it.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments().mid(1);
    ardo::SingleInstance instance(ardo::singleInstanceName());
    if (!instance.claim(ardo::activation::withLaunchToken(arguments)))
        return 0; // the running instance took the arguments and shows its window
    ardo::startupMark("single instance claimed");

    // The channel exists before the library starts, so its first request is answered.
    ardo::host::NativeChannelHandler::registerWith(ardo::MethodChannel::native());
    // Platform services (window frame, connectivity, device information, version,
    // directories, URL links, preferences, tray, browser, window management) are
    // Qt's own on Linux and need no registration.
    return ardo::appMain(app, instance, arguments);
}
