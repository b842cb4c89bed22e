// ardoctl: the command-line front-end over the same library as the program.
#include "cli/cli.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ardo-VPN"));
    QCoreApplication::setOrganizationName(QStringLiteral("ArdoVPN"));
    return ardo::cli::run(QCoreApplication::arguments().mid(1));
}
