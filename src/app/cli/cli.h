// ardoctl's commands. Exit status: 0 done, 1 bad input or failure, 2 usage.
#pragma once

#include <QStringList>

namespace ardo::cli {

int run(const QStringList &arguments);

// The message language chosen with --lang (default en_US).
QString languageOption();

int configCommand(const QStringList &arguments);
int connectCommand(const QStringList &arguments);
int outboundsCommand(const QStringList &arguments);
int bootstrapCommand(const QStringList &arguments);

// Reads a file, or standard input for "-". Throws APPException when unreadable.
QByteArray readSource(const QString &source);

// True for an http:// or https:// address.
bool isAddress(const QString &source);

// A subscription from a file, standard input ("-") or an http(s) address. An address
// is fetched like a profile refresh: through httpGet, with the subscription request
// headers and the --lang language; its status is not examined. Throws APPException,
// with the localised network failure when the address cannot be fetched.
QByteArray loadSubscription(const QString &source);

} // namespace ardo::cli
