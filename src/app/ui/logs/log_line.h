// One line of a log as the Logs page shows it, and the rules over it: reading a line
// of the core's output, the filter's predicate and the line as it is copied.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace ardo {

// The page's levels, lowest first. The core's trace counts as debug, its fatal and
// panic as error.
enum class LogLevel : std::uint8_t { Debug, Info, Warning, Error };

struct LogLine {
    qint64 time = 0;  // milliseconds since the epoch, UTC
    QString category; // the program's logging category; empty for the core
    QString text;
    LogLevel level = LogLevel::Info;
    bool selected = false;
};

// A line of the core's output, with or without the timestamp prefix and colour codes.
// A line without a timestamp is stamped with receivedAt; one without a level word is
// info, its text kept whole. Invalid UTF-8 becomes replacement characters.
LogLine parseCoreLine(QByteArrayView raw, qint64 receivedAt);

// The level a word names ("INFO", "warn", "fatal"...), or nothing.
std::optional<LogLevel> levelFromWord(QStringView word);
QString levelName(LogLevel level);

// Shown when at least minLevel and, for a non-empty search, when the text or the
// category holds it, ignoring case.
bool logLineMatches(const LogLine &line, LogLevel minLevel, QStringView search);

// "yyyy-MM-dd HH:mm:ss.zzz" in local time.
QString formatLogTime(qint64 time);
// The line as copied: time, level, [category,] text.
QString formatLogLine(const LogLine &line);

} // namespace ardo
