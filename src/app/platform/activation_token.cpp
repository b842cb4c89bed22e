/*
 * Carries an activation token from one launch into the environment of an already running program:
 * read from the variable, appended as an argument, found again among the arguments received, then
 * set in the environment. Each step applies the same plausibility test and silently drops a token
 * that fails it.
 */
#include "platform/activation_token.h"

#include <QGuiApplication>

#include <algorithm>

namespace ardo::activation {

namespace {
constexpr char kVariable[] = "XDG_ACTIVATION_TOKEN";
constexpr qsizetype kLongest = 256;

bool plausible(const QString &token) {
    return !token.isEmpty() && token.size() <= kLongest &&
           std::all_of(token.begin(), token.end(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}
} // namespace

QStringList withLaunchToken(QStringList arguments) {
    const QString token = qEnvironmentVariable(kVariable);
    if (plausible(token))
        arguments.append(QLatin1String(kArgumentPrefix) + token);
    return arguments;
}

QString tokenIn(const QStringList &arguments) {
    for (const QString &arg : arguments) {
        if (!arg.startsWith(QLatin1String(kArgumentPrefix)))
            continue;
        // The array's size counts its terminating null, so 20 - 1 = 19 characters are skipped,
        // exactly the prefix.
        const QString token = arg.mid(qsizetype(sizeof(kArgumentPrefix)) - 1);
        return plausible(token) ? token : QString();
    }
    return {};
}

void useForNextActivation(const QString &token) {
    if (plausible(token) && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv(kVariable, token.toLatin1());
}

} // namespace ardo::activation
