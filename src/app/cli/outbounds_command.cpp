// ardoctl outbounds: prints the core outbounds a subscription yields.
#include "cli/cli.h"

#include "base/constants.h"
#include "base/types.h"
#include "profiles/parser/profile_parser.h"

#include <QTextStream>

namespace ardo::cli {

namespace {

// Gives status 2, which keeps a wrong command line apart from a source that fails to load or
// parse, status 1.
int outboundsUsage(const QString &why) {
    QTextStream(stderr) << "ardoctl outbounds: " << why << "\n"
                        << "usage: ardoctl outbounds SOURCE [--direct-port N]\n"
                           "SOURCE: a subscription file, \"-\" for standard input, or an http(s) address\n";
    return 2;
}

} // namespace

int outboundsCommand(const QStringList &args) {
    QString source;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--direct-port")) {
            bool ok = false;
            // A missing number leaves ok false and is refused like text that is no number. The
            // range is 1 to 65535: "0" parses but fails the n <= 0 test, while "8080" passes.
            const int n = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            if (!ok || n <= 0 || n > 65535)
                return outboundsUsage(QStringLiteral("--direct-port takes a port number"));
            // Applied while the arguments are read, hence before the subscription is parsed below,
            // wherever the option stands.
            setDirectPort(n);
            setDirectInboundInUse(true); // asked for by the caller
        } else if ((a.startsWith(QLatin1String("--")) && a != QLatin1String("-")) || !source.isEmpty()) {
            return outboundsUsage(QStringLiteral("unexpected argument ") + a);
        } else {
            source = a;
        }
    }
    if (source.isEmpty())
        return outboundsUsage(QStringLiteral("missing SOURCE"));

    try {
        // Loading and parsing share the try block, so an unreadable source and an unusable
        // subscription both end with a message and status 1.
        const ProfileRes res = tryParseOutbound(loadSubscription(source));
        // Names in a subscription may hold invalid UTF-8; the replace handler substitutes those
        // bytes, where the default would throw.
        QTextStream(stdout) << QString::fromStdString(
                                   res.outbounds.dump(2, ' ', false, ojson::error_handler_t::replace))
                            << "\n";
        return 0;
    } catch (const std::exception &e) {
        QTextStream(stderr) << exceptionText(e) << "\n";
        return 1;
    }
}

} // namespace ardo::cli
