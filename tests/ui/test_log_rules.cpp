// The Logs page's rules: reading a line of the core's output (with and without the
// timestamp prefix and colour codes, the core's fatal form, garbled and oversized
// input) and the filter's predicate over level, text and category.
#include "ui/logs/log_line.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace ardo;

namespace {
// The time passed in as the moment of receipt. Rows without a readable timestamp expect exactly
// this value. It falls in 2023 while the dated rows are in 2026, so a mix-up of the two cannot
// pass.
constexpr qint64 kReceived = 1'700'000'000'000;

// The text must end in "Z": without an offset Qt reads an ISO date as local time, and the expected
// values would shift with the machine's zone.
qint64 utc(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toMSecsSinceEpoch();
}
} // namespace

class LogRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives raw bytes and the line expected from them. The expected time is either worked
    // out from the prefix in UTC or is kReceived, the fallback.
    void coreLines_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        const int debug = int(LogLevel::Debug), info = int(LogLevel::Info), warning = int(LogLevel::Warning),
                  error = int(LogLevel::Error);
        // The offset is subtracted to reach UTC: 12:00 at +0800 is 04:00Z. The bracketed
        // connection id is part of the text, not of the prefix.
        QTest::newRow("timestamp, connection id")
            << QByteArray("+0800 2026-12-16 12:00:00 INFO [12345 0ms] inbound/mixed[mixed-in]: inbound "
                          "connection from 127.0.0.1:5555")
            << utc("2026-12-16T04:00:00Z") << info
            << "[12345 0ms] inbound/mixed[mixed-in]: inbound connection from 127.0.0.1:5555";
        // The codes sit right against the level word, so they have to go before the word can be
        // recognised.
        QTest::newRow("colour codes, as the core writes them")
            << QByteArray("+0000 2026-12-16 12:31:29 \x1b[36mINFO\x1b[0m sing-box started (0.11s)")
            << utc("2026-12-16T12:31:29Z") << info << "sing-box started (0.11s)";
        // Subtracting a negative offset moves the time forward: 00:00 at -0530 is 05:30Z on the
        // same day.
        QTest::newRow("negative offset") << QByteArray("-0530 2026-12-16 00:00:00 WARN dns: slow")
                                         << utc("2026-12-16T05:30:00Z") << warning << "dns: slow";
        // The digits are a decimal fraction, not a count of milliseconds: ".25" is 250 ms, not 25.
        QTest::newRow("fractional seconds") << QByteArray("+0000 2026-12-16 12:00:00.25 DEBUG router: match")
                                            << utc("2026-12-16T12:00:00.250Z") << debug << "router: match";
        QTest::newRow("no timestamp") << QByteArray("ERROR [9 2ms] outbound/direct: dial failed") << kReceived
                                      << error << "[9 2ms] outbound/direct: dial failed";
        // A bracket joined to the level word is dropped with it, while "[9 2ms]" in the row above,
        // after a space, stays in the text. Fatal has no level of its own here and counts as
        // error.
        QTest::newRow("fatal with its counter, coloured")
            << QByteArray("\x1b[31mFATAL\x1b[0m[0000] decode config at c.json: unknown outbound type: bogus")
            << kReceived << error << "decode config at c.json: unknown outbound type: bogus";
        QTest::newRow("trace is debug") << QByteArray("TRACE tick") << kReceived << debug << "tick";
        // Unlike "ERROR", the word "panic:" sets the level and also stays in the text.
        QTest::newRow("a crashed core's panic is an error, kept whole")
            << QByteArray("panic: runtime error: invalid memory address") << kReceived << error
            << "panic: runtime error: invalid memory address";
        QTest::newRow("level word alone") << QByteArray("WARN") << kReceived << warning << "";
        QTest::newRow("no level word: whole line, info")
            << QByteArray("goroutine 1 [running]:") << kReceived << info << "goroutine 1 [running]:";
        // A level word has to end where the word ends; matching only the first four letters would
        // leave "RMATION follows".
        QTest::newRow("a word that starts like a level")
            << QByteArray("INFORMATION follows") << kReceived << info << "INFORMATION follows";
        // The prefix has the right shape but month 13 and hour 99. Nothing is stripped then, not
        // even the INFO after it, and the time falls back to kReceived.
        QTest::newRow("impossible date keeps the line")
            << QByteArray("+0000 2026-13-45 99:00:00 INFO x") << kReceived << info
            << "+0000 2026-13-45 99:00:00 INFO x";
        QTest::newRow("offset beyond any zone keeps the line")
            << QByteArray("+9900 2026-12-16 12:00:00 INFO x") << kReceived << info
            << "+9900 2026-12-16 12:00:00 INFO x";
        // The code breaks off before its final letter. The remains are removed together with the
        // space in front of them, so the text is "text" with nothing trailing.
        QTest::newRow("cut colour code") << QByteArray("INFO text \x1b[3") << kReceived << info << "text";
        QTest::newRow("carriage return") << QByteArray("INFO done\r") << kReceived << info << "done";
        // One replacement character for each bad byte: two bytes in, two U+FFFD out, and the text
        // around them is untouched.
        QTest::newRow("invalid UTF-8 becomes replacement")
            << QByteArray("INFO name \xff\xfe end") << kReceived << info
            << QStringLiteral("name \uFFFD\uFFFD end");
        // The bytes e9 a6 99 and e6 b8 af are 香 and 港 in UTF-8. The space after \xaf also ends the
        // hex escape, which would otherwise take in the digits that follow.
        QTest::newRow("UTF-8 node name")
            << QByteArray("INFO outbound/shadowsocks[\xe9\xa6\x99\xe6\xb8\xaf 01]: ok") << kReceived << info
            << QStringLiteral("outbound/shadowsocks[香港 01]: ok");
        QTest::newRow("empty") << QByteArray() << kReceived << info << "";
    }
    void coreLines() {
        QFETCH(QByteArray, raw);
        QFETCH(qint64, time);
        QFETCH(int, level);
        QFETCH(QString, text);
        const LogLine line = parseCoreLine(raw, kReceived);
        QCOMPARE(line.time, time);
        QCOMPARE(int(line.level), level);
        QCOMPARE(line.text, text);
        // The category stays empty even for text such as "dns: slow"; the part before the colon is
        // not split off.
        QVERIFY(line.category.isEmpty());
    }

    // A runaway line is cut, with a mark, instead of filling the ring.
    void hugeLineIsCut() {
        // One MiB of text after a normal level word, so the cut and the reading of the level are
        // tested together.
        const QByteArray raw = "INFO " + QByteArray(1024 * 1024, 'x');
        const LogLine line = parseCoreLine(raw, kReceived);
        // A loose ceiling of 20,480 characters: the exact limit can change without breaking this
        // test, as long as it stays below that.
        QVERIFY(line.text.size() < 20 * 1024);
        QVERIFY(line.text.endsWith(QStringLiteral(" …")));
        QCOMPARE(line.level, LogLevel::Info);
    }

    // A row is shown only if its level is at or above minLevel and the search is found in the text
    // or the category. An empty search matches everything.
    void filter_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minLevel");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("shown");
        const int debug = int(LogLevel::Debug), info = int(LogLevel::Info), warning = int(LogLevel::Warning),
                  error = int(LogLevel::Error);
        QTest::newRow("default hides debug") << debug << ""
                                             << "x" << info << "" << false;
        QTest::newRow("debug shown when asked") << debug << ""
                                                << "x" << debug << "" << true;
        QTest::newRow("info at info") << info << ""
                                      << "x" << info << "" << true;
        QTest::newRow("warning hides info") << info << ""
                                            << "x" << warning << "" << false;
        QTest::newRow("error above warning") << error << ""
                                             << "x" << warning << "" << true;
        QTest::newRow("search ignores case") << info << ""
                                             << "Inbound Connection" << info << "inbound conn" << true;
        QTest::newRow("search misses") << info << ""
                                       << "inbound" << info << "outbound" << false;
        // The text "no answer" does not contain the search, so only the category can make this row
        // match.
        QTest::newRow("search in category") << warning << "ardo.core"
                                            << "no answer" << info << "ARDO.CORE" << true;
        // The text matches, but info (1) is below error (3), so the line stays hidden.
        QTest::newRow("search and level both needed") << info << ""
                                                      << "needle" << error << "needle" << false;
        QTest::newRow("search non-Latin") << info << ""
                                          << "节点 香港" << info << "香港" << true;
        QTest::newRow("search with regex characters") << info << ""
                                                      << "a.b[1]" << info << "b[1]" << true;
        // Read as a regular expression, "a.b" would match "axb1"; as plain text it does not.
        QTest::newRow("regex characters are not a pattern") << info << ""
                                                            << "axb1" << info << "a.b" << false;
    }
    void filter() {
        QFETCH(int, level);
        QFETCH(QString, category);
        QFETCH(QString, text);
        QFETCH(int, minLevel);
        QFETCH(QString, search);
        QFETCH(bool, shown);
        // Built by hand and not parsed, since parseCoreLine() leaves the category empty and the
        // category rows need one.
        LogLine line;
        line.level = LogLevel(level);
        line.category = category;
        line.text = text;
        QCOMPARE(logLineMatches(line, LogLevel(minLevel), search), shown);
    }

    // The numbers are LogLevel values, from 0 for debug to 3 for error, and -1 stands for "no such
    // level". "inf" and "errors" check that a word has to match whole.
    void levelWords_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("level");
        // The list type is spelled out because a range-for cannot deduce it from nested braces.
        // The empty word gets the row name "(empty)" so that it can be told apart in the results.
        for (const auto &[word, level] : std::initializer_list<std::pair<const char *, int>>{{"trace", 0},
                                                                                             {"DEBUG", 0},
                                                                                             {"Info", 1},
                                                                                             {"warn", 2},
                                                                                             {"WARNING", 2},
                                                                                             {"error", 3},
                                                                                             {"FATAL", 3},
                                                                                             {"panic", 3},
                                                                                             {"critical", 3},
                                                                                             {"", -1},
                                                                                             {"inf", -1},
                                                                                             {"errors", -1}})
            QTest::newRow(*word ? word : "(empty)") << QString::fromLatin1(word) << level;
    }
    void levelWords() {
        QFETCH(QString, word);
        QFETCH(int, level);
        const auto found = levelFromWord(word);
        // The optional is flattened to an int so that "not found" compares as -1 in the same
        // column.
        QCOMPARE(found ? int(*found) : -1, level);
    }

    // The copied form: local time, level, the category when there is one, the text.
    void copiedLine() {
        LogLine line;
        // A QDateTime made without a zone is local, and the copied form prints local time, so the
        // expected text is the same in any zone. The 5 ms must come out padded, as ".005".
        line.time = QDateTime(QDate(2026, 12, 16), QTime(12, 0, 1, 5)).toMSecsSinceEpoch();
        line.level = LogLevel::Warning;
        line.text = QStringLiteral("no answer");
        QCOMPARE(formatLogLine(line), QStringLiteral("2026-12-16 12:00:01.005 WARN no answer"));
        line.category = QStringLiteral("ardo.core");
        QCOMPARE(formatLogLine(line), QStringLiteral("2026-12-16 12:00:01.005 WARN ardo.core: no answer"));
    }
};

// No window is needed for these rules, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(LogRulesTest)
#include "test_log_rules.moc"
