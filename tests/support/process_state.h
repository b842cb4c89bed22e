// Whether a process runs, as the tests that end cores and front-ends check it.
#pragma once

#include <QFile>
#include <QString>

namespace ardo::test {

// Running, and not a zombie waiting to be reaped.
inline bool alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

} // namespace ardo::test
