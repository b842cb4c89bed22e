// ardoctl's commands. Exit status: 0 done, 1 bad input or failure, 2 usage.
#pragma once

#include <QStringList>

namespace ardo::cli {

int run(const QStringList &arguments);

int configCommand(const QStringList &arguments);
int connectCommand(const QStringList &arguments);

// Reads a file, or standard input for "-". Throws APPException when unreadable.
QByteArray readSource(const QString &source);

} // namespace ardo::cli
