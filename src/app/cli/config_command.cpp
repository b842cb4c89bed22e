// ardoctl config: prints the complete core configuration for a list of outbounds or
// for the outbounds of a subscription.
#include "cli/cli.h"

#include "base/constants.h"
#include "base/types.h"
#include "profiles/parser/profile_parser.h"
#include "profiles/template.h"

#include <QTextStream>

#include <optional>

namespace ardo::cli {

namespace {

// Returns the usage status, so a caller can print the reason and leave in one return statement.
int configUsage(const QString &why) {
    QTextStream(stderr)
        << "ardoctl config: " << why << "\n"
        << "usage: ardoctl config SOURCE [--mode rules|proxy|direct] [--mixed|--no-mixed]\n"
           "       [--tun] [--fake-ip] [--dns none|local|remote] [--controller HOST:PORT]\n"
           "       [--secret S] [--cache PATH] [--direct-port N]\n"
           "SOURCE: a JSON array of outbounds, or a subscription (a file, \"-\" for standard\n"
           "input, or an http(s) address)\n";
    return 2;
}

} // namespace

// Arguments are read completely before anything is loaded, so a wrong option costs no download and
// ends with status 2. Failures while loading, parsing or building end with status 1.
int configCommand(const QStringList &args) {
    // The store's defaults.
    ClashModeType mode = ClashModeType::rules;
    bool mixed = true, tun = false, fakeIp = false;
    IPRoute dns = IPRoute::localDNS;
    QString controller, secret, source;
    std::optional<QString> cache;
    std::optional<int> port;

    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not meet it
        // again as a source. It gives nullopt when the option stands last. The reference a was
        // bound before the move and still names the option afterwards.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // Switches simply overwrite each other, so the last one wins: --mixed --no-mixed leaves
        // mixed false.
        if (a == QLatin1String("--mixed")) {
            mixed = true;
        } else if (a == QLatin1String("--no-mixed")) {
            mixed = false;
        } else if (a == QLatin1String("--tun")) {
            tun = true;
        } else if (a == QLatin1String("--fake-ip")) {
            fakeIp = true;
        } else if (a == QLatin1String("--mode")) {
            const auto v = value();
            // A missing word and an unknown one both end as nullopt and share one message.
            const auto m = v ? clashModeFromName(*v) : std::nullopt;
            if (!m)
                return configUsage(QStringLiteral("--mode takes rules, proxy or direct"));
            mode = *m;
        } else if (a == QLatin1String("--dns")) {
            const auto v = value();
            // An empty optional is unequal to every string, so --dns without a value falls through
            // to the usage message.
            if (v == QStringLiteral("none"))
                dns = IPRoute::none;
            else if (v == QStringLiteral("local"))
                dns = IPRoute::localDNS;
            else if (v == QStringLiteral("remote"))
                dns = IPRoute::remoteDNS;
            else
                return configUsage(QStringLiteral("--dns takes none, local or remote"));
        } else if (a == QLatin1String("--controller") || a == QLatin1String("--secret") ||
                   a == QLatin1String("--cache")) {
            const auto v = value();
            if (!v)
                return configUsage(a + QStringLiteral(" needs a value"));
            if (a == QLatin1String("--controller"))
                controller = *v;
            else if (a == QLatin1String("--secret"))
                secret = *v;
            else
                cache = *v;
        } else if (a == QLatin1String("--direct-port")) {
            const auto v = value();
            bool ok = false;
            // toInt() clears ok for text that is no number, and a missing value leaves it false.
            // The range test then refuses 70000, which parses well; 0 is accepted here.
            const int n = v ? v->toInt(&ok) : 0;
            if (!ok || n < 0 || n > 65535)
                return configUsage(QStringLiteral("--direct-port takes a port number"));
            port = n;
        } else if (a.startsWith(QLatin1String("--")) || !source.isEmpty()) {
            // A lone "-" does not start with "--" and so becomes the source. A second plain
            // argument is refused, because source is already filled.
            return configUsage(QStringLiteral("unexpected argument ") + a);
        } else {
            source = a;
        }
    }
    if (source.isEmpty())
        return configUsage(QStringLiteral("missing SOURCE"));
    // Set before the source is parsed and the template is built, so that both run with the chosen
    // port.
    if (port)
        setDirectPort(*port);

    QTextStream err(stderr);
    try {
        const QByteArray text = loadSubscription(source);
        // With exceptions turned off, text that is not JSON gives a discarded value instead of
        // throwing, and so can still be tried as a subscription. A JSON object also takes that
        // path, because only an array counts as outbounds.
        ojson outbounds = ojson::parse(text.constBegin(), text.constEnd(), nullptr, false);
        // A JSON array is taken as the outbounds themselves; anything else is read as
        // a subscription, whose parse failure is the localised message.
        if (outbounds.is_discarded() || !outbounds.is_array())
            outbounds = tryParseOutbound(text).outbounds;
        // Without --cache the path stays nullopt, whereas a controller or secret that was not
        // given is passed as an empty string.
        const ojson config =
            buildTemplate(cache, controller, secret, mode, mixed, tun, dns, outbounds, fakeIp);
        QTextStream(stdout) << QString::fromStdString(config.dump(2)) << "\n";
        return 0;
    } catch (const std::exception &e) {
        err << "ardoctl config: " << exceptionText(e) << "\n";
        return 1;
    }
}

} // namespace ardo::cli
