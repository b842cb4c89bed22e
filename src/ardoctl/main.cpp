// ardoctl: the command-line front-end over the same library as the program. It
// answers the channel with the same host code, so `connect` runs the core exactly as
// the program does.
#include "cli/cli.h"
#include "linux/native_channel_handler.h"
#include "platform/method_channel.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ardo-VPN"));
    QCoreApplication::setOrganizationName(QStringLiteral("ArdoVPN"));
    ardo::host::NativeChannelHandler::registerWith(ardo::MethodChannel::native());
    return ardo::cli::run(QCoreApplication::arguments().mid(1));
}
