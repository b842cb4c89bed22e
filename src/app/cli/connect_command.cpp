// ardoctl connect SOURCE [--state DIR] [--mode M] [--dns D] [--no-mixed] [--tun] [--fake-ip] [--yes]
#include "cli/cli.h"
#include "cli/connect_session.h"

#include "base/blocking_wait.h"
#include "platform/app_paths.h"
#include "state/global_provider.h"

#include <QTextStream>

namespace ardo::cli {

namespace {

// Gives status 2 for the caller to return directly.
int connectUsage(const QString &why) {
    QTextStream(stderr)
        << "ardoctl connect: " << why << "\n"
        << "usage: ardoctl connect SOURCE [--state DIR] [--mode rules|proxy|direct]\n"
           "       [--dns none|local|remote] [--no-mixed] [--tun] [--fake-ip] [--yes]\n"
           "commands on standard input: node NAME | mode rules|proxy|direct | test | refresh\n";
    return 2;
}

// The DNS routing setting by the words the option takes.
std::optional<IPRoute> dnsRoutingFromWord(const QString &word) {
    if (word == QLatin1String("none"))
        return IPRoute::none;
    if (word == QLatin1String("local"))
        return IPRoute::localDNS;
    if (word == QLatin1String("remote"))
        return IPRoute::remoteDNS;
    return std::nullopt;
}

} // namespace

// Turns the arguments into ConnectOptions, prepares the state folder and store, and blocks until
// the session ends. Mode and DNS stay nullopt when not given, which lets the session keep the
// values already in the store.
int connectCommand(const QStringList &args) {
    ConnectOptions options;
    QString stateDir;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--state") || a == QLatin1String("--mode") || a == QLatin1String("--dns")) {
            // One check serves all three options that take a value, so the read of args[++i] below
            // stays inside the list.
            if (i + 1 >= args.size())
                return connectUsage(a + QStringLiteral(" needs a value"));
            const QString &v = args[++i];
            if (a == QLatin1String("--state")) {
                stateDir = v;
            } else if (a == QLatin1String("--dns")) {
                options.dns = dnsRoutingFromWord(v);
                if (!options.dns)
                    return connectUsage(QStringLiteral("--dns takes none, local or remote"));
            } else {
                // The parsed result is stored first and tested afterwards; an unknown word leaves
                // nullopt and ends the command before the session could mistake it for an option
                // not given.
                options.mode = clashModeFromName(v);
                if (!options.mode)
                    return connectUsage(QStringLiteral("--mode takes rules, proxy or direct"));
            }
        } else if (a == QLatin1String("--no-mixed")) {
            options.noMixed = true;
        } else if (a == QLatin1String("--tun")) {
            options.tun = true;
        } else if (a == QLatin1String("--fake-ip")) {
            options.fakeIp = true;
        } else if (a == QLatin1String("--yes")) {
            options.yes = true;
        } else if (a.startsWith(QLatin1String("--")) || !options.source.isEmpty()) {
            return connectUsage(QStringLiteral("unexpected argument ") + a);
        } else {
            options.source = a;
        }
    }
    if (options.source.isEmpty())
        return connectUsage(QStringLiteral("missing SOURCE"));
    // The root must be chosen before the folders are checked and the store is created, so that
    // both use the directory given with --state.
    if (!stateDir.isEmpty())
        paths::setStateRoot(stateDir);
    paths::checkStateFolders(); // cli::run reports a refusal

    // Declared before the session, which keeps a plain pointer to it, so the store is destroyed
    // last. Both live on this stack frame until blockingWait() has seen the coroutine finish.
    GlobalProvider store(GlobalProvider::Options{false});
    store.init();
    ConnectSession session(options, &store);
    return blockingWait(session.run());
}

} // namespace ardo::cli
