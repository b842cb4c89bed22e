#include "ui/logs/log_line.h"

#include <QDateTime>
#include <QTimeZone>

namespace ardo {

namespace {

// A longer line is cut: one runaway write must not hold megabytes in the ring.
constexpr qsizetype kMaxLineBytes = 16 * 1024;

// Colour codes (ESC '[' parameters, a final byte) and carriage returns left out.
QByteArray withoutEscapes(QByteArrayView raw) {
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
            qsizetype j = i + 2;
            while (j < raw.size() && (uchar(raw[j]) < 0x40 || uchar(raw[j]) > 0x7e))
                ++j;
            i = j; // the final byte, or the end of a cut sequence
            continue;
        }
        if (c == '\r')
            continue;
        out.append(c);
    }
    return out;
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool digitsAt(QStringView s, qsizetype at, qsizetype count) {
    if (at + count > s.size())
        return false;
    for (qsizetype i = at; i < at + count; ++i)
        if (!isDigit(s[i]))
            return false;
    return true;
}

int number(QStringView s, qsizetype at, qsizetype count) {
    int n = 0;
    for (qsizetype i = at; i < at + count; ++i)
        n = n * 10 + (s[i].unicode() - '0');
    return n;
}

// The core's prefix "+0800 2026-12-16 12:00:00 " (the offset, then local time): the
// instant and the prefix's length, or 0 when the line has none.
qsizetype readTimestamp(QStringView s, qint64 &time) {
    // "+hhmm yyyy-MM-dd HH:mm:ss" is 25 characters, then a space.
    if (s.size() < 26 || (s[0] != QLatin1Char('+') && s[0] != QLatin1Char('-')) || !digitsAt(s, 1, 4) ||
        s[5] != QLatin1Char(' ') || !digitsAt(s, 6, 4) || s[10] != QLatin1Char('-') || !digitsAt(s, 11, 2) ||
        s[13] != QLatin1Char('-') || !digitsAt(s, 14, 2) || s[16] != QLatin1Char(' ') ||
        !digitsAt(s, 17, 2) || s[19] != QLatin1Char(':') || !digitsAt(s, 20, 2) ||
        s[22] != QLatin1Char(':') || !digitsAt(s, 23, 2))
        return 0;
    qsizetype end = 25;
    int millis = 0;
    if (end < s.size() && s[end] == QLatin1Char('.')) {
        qsizetype digits = 0;
        for (++end; end < s.size() && isDigit(s[end]); ++end, ++digits)
            if (digits < 3)
                millis = millis * 10 + (s[end].unicode() - '0');
        for (; digits < 3; ++digits)
            millis *= 10;
    }
    if (end >= s.size() || s[end] != QLatin1Char(' '))
        return 0;
    // The core stamps whole seconds: most lines repeat the line before's prefix, and
    // building a date in a zone is the dearest part of a line.
    thread_local QString lastPrefix;
    thread_local qint64 lastTime = 0;
    const QStringView prefix = s.first(end);
    if (prefix == lastPrefix) {
        time = lastTime;
        return end + 1;
    }
    const QDate date(number(s, 6, 4), number(s, 11, 2), number(s, 14, 2));
    const QTime clock(number(s, 17, 2), number(s, 20, 2), number(s, 23, 2), millis);
    const int offsetMinutes = number(s, 1, 2) * 60 + number(s, 3, 2);
    if (!date.isValid() || !clock.isValid() || offsetMinutes > 18 * 60)
        return 0;
    const int offset = (s[0] == QLatin1Char('-') ? -1 : 1) * offsetMinutes * 60;
    time = QDateTime(date, clock, QTimeZone(offset)).toMSecsSinceEpoch();
    lastPrefix = prefix.toString();
    lastTime = time;
    return end + 1;
}

} // namespace

std::optional<LogLevel> levelFromWord(QStringView word) {
    struct Name {
        const char *word;
        LogLevel level;
    };
    static constexpr Name kNames[] = {
        {"trace", LogLevel::Debug},  {"debug", LogLevel::Debug},     {"info", LogLevel::Info},
        {"warn", LogLevel::Warning}, {"warning", LogLevel::Warning}, {"error", LogLevel::Error},
        {"fatal", LogLevel::Error},  {"panic", LogLevel::Error},     {"critical", LogLevel::Error},
    };
    for (const Name &n : kNames)
        if (word.compare(QLatin1String(n.word), Qt::CaseInsensitive) == 0)
            return n.level;
    return std::nullopt;
}

QString levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("DEBUG");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warning:
        return QStringLiteral("WARN");
    case LogLevel::Error:
        return QStringLiteral("ERROR");
    }
    return QStringLiteral("INFO");
}

LogLine parseCoreLine(QByteArrayView raw, qint64 receivedAt) {
    const bool cut = raw.size() > kMaxLineBytes;
    QString whole = QString::fromUtf8(withoutEscapes(cut ? raw.first(kMaxLineBytes) : raw));
    if (cut)
        whole += QStringLiteral(" …");
    LogLine line;
    line.time = receivedAt;
    QStringView rest(whole);
    rest = rest.mid(readTimestamp(rest, line.time));
    qsizetype word = 0;
    while (word < rest.size() && rest[word].isLetter() && rest[word].unicode() < 0x80)
        ++word;
    // A level word stands alone or is followed by the core's "[0000]" counter; "panic:"
    // (a crashed core) names the level and stays part of the text.
    const QChar after = word < rest.size() ? rest[word] : QLatin1Char(' ');
    const bool ends = after == QLatin1Char(' ') || after == QLatin1Char('[') || after == QLatin1Char(':');
    if (const auto level = ends && word > 0 ? levelFromWord(rest.first(word)) : std::nullopt) {
        line.level = *level;
        if (after == QLatin1Char(':')) {
            line.text = whole;
            return line;
        }
        rest = rest.mid(word);
        if (rest.startsWith(QLatin1Char('['))) {
            qsizetype close = 1;
            while (close < rest.size() && isDigit(rest[close]))
                ++close;
            if (close > 1 && close < rest.size() && rest[close] == QLatin1Char(']'))
                rest = rest.mid(close + 1);
        }
        rest = rest.trimmed();
    }
    line.text = rest.size() == whole.size() ? whole : rest.toString();
    return line;
}

bool logLineMatches(const LogLine &line, LogLevel minLevel, QStringView search) {
    if (line.level < minLevel)
        return false;
    return search.isEmpty() || line.text.contains(search, Qt::CaseInsensitive) ||
           line.category.contains(search, Qt::CaseInsensitive);
}

QString formatLogTime(qint64 time) {
    return QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString formatLogLine(const LogLine &line) {
    QString out = formatLogTime(line.time) + QLatin1Char(' ') + levelName(line.level) + QLatin1Char(' ');
    if (!line.category.isEmpty())
        out += line.category + QStringLiteral(": ");
    return out + line.text;
}

} // namespace ardo
