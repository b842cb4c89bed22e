/*
 * Takes the global options out of the command line, hands the rest to the command it names, and
 * gives the commands a common way to load a source. run() stores --lang in g_language and sets the
 * message language before runCommand() dispatches, because loadSubscription() and languageOption()
 * read that variable later. Failures travel as exceptions: a command may let one escape, and run()
 * then prints its text and returns 1, while a wrong command line returns 2.
 */
#include "cli/cli.h"

#include "base/blocking_wait.h"
#include "base/logger.h"
#include "base/types.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "platform/preference_store.h"
#include "profiles/subscription_headers.h"

#include <QFile>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace ardo::cli {

namespace {

QString g_language = QStringLiteral("en_US");

int usage() {
    QTextStream(stderr) << "usage: ardoctl [--lang LANGUAGE] [--verbose] COMMAND [ARGS]\n"
                           "commands:\n"
                           "  config SOURCE [--mode rules|proxy|direct] [--mixed|--no-mixed] [--tun]\n"
                           "         [--fake-ip] [--dns none|local|remote] [--controller HOST:PORT]\n"
                           "         [--secret S] [--cache PATH] [--direct-port N]\n"
                           "  connect SOURCE [--state DIR] [--mode rules|proxy|direct] [--no-mixed] [--tun]\n"
                           "         [--fake-ip] [--yes]\n"
                           "  outbounds SOURCE [--direct-port N]\n"
                           "  bootstrap [--index URL]...\n"
                           "SOURCE is a JSON array of outbounds (config only), or a subscription: a file,\n"
                           "\"-\" for standard input, or an http(s) address. --lang picks the language of\n"
                           "messages (en_US, zh_CN, zh_HK; default en_US) and the VPN-Language header;\n"
                           "--verbose also writes the log to standard error.\n";
    return 2;
}

} // namespace

bool isAddress(const QString &source) {
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QByteArray loadSubscription(const QString &source) {
    if (!isAddress(source))
        return readSource(source);
    // The cause goes to the log, which run() silences without --verbose; the caller gets the
    // localised network message in its place.
    try {
        return blockingWait(
                   httpGet(QUrl(source), subscriptionRequestHeaders(g_language), BodyKind::subscription))
            .body;
    } catch (const std::exception &e) {
        logError() << "subscription download failed:" << exceptionText(e);
        throw APPException(appLocalizations().networkFailed());
    }
}

QByteArray readSource(const QString &source) {
    QFile f;
    // Standard input is already open as a FILE*, so it is opened from that handle. A path must be
    // set first, which the comma expression does before its open() supplies the result.
    const bool ok = source == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                 : (f.setFileName(source), f.open(QIODevice::ReadOnly));
    if (!ok)
        throw APPException(QStringLiteral("cannot read %1: %2").arg(source, f.errorString()));
    return f.readAll();
}

QString languageOption() {
    return g_language;
}

namespace {
int runCommand(const QStringList &args);
} // namespace

int run(const QStringList &arguments) {
    // --lang and --verbose apply to every command, wherever they stand.
    QStringList args;
    bool verbose = false;
    // For example, config --lang zh_CN a.json leaves args as config and a.json, with g_language
    // set to zh_CN. The ++i steps over the language so that it is not taken for an argument.
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--verbose")) {
            verbose = true;
        } else if (arguments[i] == QLatin1String("--lang")) {
            if (i + 1 >= arguments.size())
                return usage();
            g_language = arguments[++i];
        } else {
            args.append(arguments[i]);
        }
    }
    // Has to precede the command, since loadSubscription() builds its failure text from the
    // current localisation.
    setCurrentLanguage(g_language);
    // Standard error carries the command's own message; the log only on request.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("ardo*=false"));

    if (args.isEmpty())
        return usage();
    try {
        return runCommand(args);
    } catch (const std::exception &e) {
        // A state folder that is not private, for one.
        QTextStream(stderr) << "ardoctl: " << exceptionText(e) << '\n';
        return 1;
    }
}

namespace {
int runCommand(const QStringList &args) {
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("config"))
        return configCommand(rest);
    if (command == QLatin1String("connect")) {
        // The status is held so that finishWrites() runs after the command's store is destroyed
        // and before the status is handed back.
        const int code = connectCommand(rest);
        PreferenceStore::finishWrites(); // the session's last save
        return code;
    }
    if (command == QLatin1String("outbounds"))
        return outboundsCommand(rest);
    if (command == QLatin1String("bootstrap"))
        return bootstrapCommand(rest);
    return usage();
}
} // namespace

} // namespace ardo::cli
