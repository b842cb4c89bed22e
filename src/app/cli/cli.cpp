#include "cli/cli.h"

#include "state/types.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace ardo::cli {

namespace {

int usage()
{
    QTextStream(stderr) << "usage: ardoctl COMMAND [ARGS]\n"
                           "commands:\n"
                           "  config OUTBOUNDS_JSON [--mode rules|proxy|direct] [--mixed|--no-mixed] [--tun]\n"
                           "         [--fake-ip] [--dns none|local|remote] [--controller HOST:PORT]\n"
                           "         [--secret S] [--cache PATH] [--direct-port N]\n"
                           "  connect SOURCE [--state DIR] [--mode rules|proxy|direct] [--no-mixed] [--tun]\n"
                           "         [--fake-ip] [--yes]\n";
    return 2;
}

} // namespace

QByteArray readSource(const QString &source)
{
    QFile f;
    const bool ok = source == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                 : (f.setFileName(source), f.open(QIODevice::ReadOnly));
    if (!ok)
        throw APPException(QStringLiteral("cannot read %1: %2").arg(source, f.errorString()));
    return f.readAll();
}

int run(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usage();
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("config"))
        return configCommand(rest);
    if (command == QLatin1String("connect"))
        return connectCommand(rest);
    return usage();
}

} // namespace ardo::cli
