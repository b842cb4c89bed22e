// Reading members of JSON objects: absent (missing or null) against present of the
// wrong type, ranges, nested paths, and the lenient readers for the program's own records.
#include "base/json_members.h"

#include <QTest>

using namespace ardo;

// Checks the JSON member readers against one small shared document. The table-driven test sends a
// row's reader name and key to the matching typed reader, turns the outcome into text (a value,
// "absent" or "error") and compares it with the row's expectation. Qt Test pairs the slot with its
// table by the _data suffix, so the two must be renamed together. A second test covers nested
// lookup and the readers that return a fallback where the typed ones would throw.
class JsonMembersTest : public QObject {
    Q_OBJECT

    static const ojson &doc() {
        // Parsed once, on first use, and const, so no row can change what a later one sees. The
        // key "nothing", used by the rows for a missing member, must stay out of this document.
        static const ojson d = ojson::parse(R"({
            "flag": true, "text": "abc", "number": 42, "negative": -3, "huge": 18446744073709551615,
            "real": 1.5, "numberText": "9000", "empty": null,
            "outer": {"inner": {"leaf": "x"}, "list": []}
        })");
        return d;
    }

private Q_SLOTS:
    // What each typed reader makes of each member: a value, absent, or an error.
    void typedReaders_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // the value as text, "absent" or "error"

        QTest::newRow("bool") << "bool"
                              << "flag"
                              << "true";
        QTest::newRow("bool missing") << "bool"
                                      << "nothing"
                                      << "absent";
        QTest::newRow("bool null") << "bool"
                                   << "empty"
                                   << "absent";
        // Present with the wrong type is an error, not absent: "abc" must not pass for a flag that
        // was left out.
        QTest::newRow("bool from text") << "bool"
                                        << "text"
                                        << "error";
        QTest::newRow("text") << "text"
                              << "text"
                              << "abc";
        QTest::newRow("text from number") << "text"
                                          << "number"
                                          << "error";
        QTest::newRow("text from object") << "text"
                                          << "outer"
                                          << "error";
        QTest::newRow("integer") << "integer"
                                 << "number"
                                 << "42";
        QTest::newRow("integer negative") << "integer"
                                          << "negative"
                                          << "-3";
        // Digits inside a string are not converted, so "9000" is refused although it would parse
        // as a number.
        QTest::newRow("integer from text") << "integer"
                                           << "numberText"
                                           << "error";
        QTest::newRow("integer from real") << "integer"
                                           << "real"
                                           << "error";
        // The value is 2^64 - 1; it fits an unsigned 64-bit integer but exceeds the signed maximum
        // 9223372036854775807, so it must be refused rather than wrap to -1.
        QTest::newRow("integer beyond 64 bits") << "integer"
                                                << "huge"
                                                << "error";
        // The "index" reader is optionalInteger limited to 0 to 4, so -3 falls below the range
        // here and 42 above it in the next row.
        QTest::newRow("integer below range") << "index"
                                             << "negative"
                                             << "error";
        QTest::newRow("integer above range") << "index"
                                             << "number"
                                             << "error";
        QTest::newRow("required text") << "requiredText"
                                       << "text"
                                       << "abc";
        QTest::newRow("required text missing") << "requiredText"
                                               << "nothing"
                                               << "error";
        // Null counts as absent, which a required reader reports as an error just as it does a
        // missing key.
        QTest::newRow("required text null") << "requiredText"
                                            << "empty"
                                            << "error";
        QTest::newRow("required integer") << "requiredInteger"
                                          << "negative"
                                          << "-3";
        QTest::newRow("required integer missing") << "requiredInteger"
                                                  << "nothing"
                                                  << "error";
    }

    void typedReaders() {
        QFETCH(QString, reader);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const std::string k = key.toStdString();
        // Takes the optional readers' results; the required ones return plain values and bypass
        // it.
        auto text = [](auto v) -> QString {
            // Tests whether a value is present, not the value itself: a stored false would still
            // come out as "false", not "absent".
            if (!v)
                return QStringLiteral("absent");
            // Bool needs its own branch, since QString::number would print true as "1".
            if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, bool>)
                return *v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>)
                return *v;
            else
                return QString::number(*v);
        };
        QString got;
        try {
            if (reader == QLatin1String("bool"))
                got = text(json::optionalBool(doc(), k));
            else if (reader == QLatin1String("text"))
                got = text(json::optionalText(doc(), k));
            else if (reader == QLatin1String("integer"))
                got = text(json::optionalInteger(doc(), k));
            else if (reader == QLatin1String("index"))
                got = text(json::optionalInteger(doc(), k, 0, 4));
            else if (reader == QLatin1String("requiredText"))
                got = json::requiredText(doc(), k);
            else
                got = QString::number(json::requiredInteger(doc(), k));
        } catch (const json::MemberError &e) {
            // Only MemberError becomes "error"; another exception type escapes and fails the test.
            // A reader that wrongly succeeds leaves its value in the result, which then differs
            // from "error".
            got = QStringLiteral("error");
            // The message names the member, so a log line says which one was bad.
            QVERIFY2(QString::fromUtf8(e.what()).contains(key), e.what());
        }
        QCOMPARE(got, expected);
    }

    void pathsAndLenientReaders() {
        QCOMPARE(json::textOr(*json::memberAt(doc(), {"outer", "inner"}), "leaf"), QStringLiteral("x"));
        QVERIFY(json::memberAt(doc(), {"outer", "missing", "leaf"}) == nullptr);
        // "text" holds a string, so the path cannot go deeper; the lookup yields null instead of
        // throwing.
        QVERIFY(json::memberAt(doc(), {"text", "leaf"}) == nullptr); // through a non-object
        // A key is not taken as an array index, even when it is a digit and that element exists.
        QVERIFY(json::member(ojson::array({1}), "0") == nullptr);
        QVERIFY(json::member(doc(), "empty") == nullptr);

        // The lenient reader gives the fallback for a wrong type too, where optionalText throws
        // for the same member.
        QCOMPARE(json::textOr(doc(), "number", QStringLiteral("fallback")), QStringLiteral("fallback"));
        QCOMPARE(json::textOr(doc(), "nothing"), QString());
        QCOMPARE(json::boolOr(doc(), "text", true), true);
        // The fallback is the opposite of the stored true, so the result shows that the member was
        // really read.
        QCOMPARE(json::boolOr(doc(), "flag", false), true);
        QCOMPARE(json::boolOr(doc(), "empty", false), false);
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(JsonMembersTest)
#include "test_json_members.moc"
