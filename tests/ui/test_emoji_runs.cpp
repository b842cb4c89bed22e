// Which parts of a node name are drawn with the emoji font: flags, skin tones, joined
// sequences and keycaps are; digits, © and other symbols in text presentation are not.
#include "ui/emoji/emoji_runs.h"

#include <QTest>

using namespace ardo;

namespace {

// "E:" marks an emoji run, "T:" a text run.
QStringList described(const QList<EmojiRun> &runs) {
    QStringList out;
    for (const EmojiRun &run : runs)
        out.append((run.emoji ? QStringLiteral("E:") : QStringLiteral("T:")) + run.text);
    return out;
}

QString u(const char *utf8) {
    // The literals hold the UTF-8 bytes of this source file, so the file has to stay saved as
    // UTF-8.
    return QString::fromUtf8(utf8);
}

} // namespace

// Feeds names to emojiRuns and compares the runs, flattened by described into prefixed strings so
// that kind, text and order are checked in one comparison.
class EmojiRunsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitsIntoRuns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");

        // Empty text gives no runs at all, not one empty text run.
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("plain") << u("Tokyo 01") << QStringList{u("T:Tokyo 01")};
        QTest::newRow("flag first") << u("🇯🇵 Tokyo 01") << QStringList{u("E:🇯🇵"), u("T: Tokyo 01")};
        QTest::newRow("two flags are one run")
            << u("US🇺🇸🇬🇧UK") << QStringList{u("T:US"), u("E:🇺🇸🇬🇧"), u("T:UK")};
        // Half a flag still counts as emoji, although it has no partner to form a pair.
        QTest::newRow("lone regional indicator") << u("🇦x") << QStringList{u("E:🇦"), u("T:x")};
        QTest::newRow("tag-sequence flag")
            << u("🏴󠁧󠁢󠁥󠁮󠁧󠁿 London")
            << QStringList{u("E:🏴󠁧󠁢󠁥󠁮󠁧󠁿"), u("T: London")};
        QTest::newRow("skin tone") << u("👍🏽ok") << QStringList{u("E:👍🏽"), u("T:ok")};
        QTest::newRow("lone skin tone") << u("🏽a") << QStringList{u("E:🏽"), u("T:a")};
        QTest::newRow("joined family") << u("👨‍👩‍👧‍👦 home")
                                       << QStringList{u("E:👨‍👩‍👧‍👦"), u("T: home")};
        QTest::newRow("joined, text-default base")
            << u("❤️‍🔥hot") << QStringList{u("E:❤️‍🔥"), u("T:hot")};
        // The digit joins the emoji run only because the keycap mark follows it; the 2 after it
        // stays text.
        QTest::newRow("keycap") << u("1️⃣2") << QStringList{u("E:1️⃣"), u("T:2")};
        QTest::newRow("keycap without selector") << u("#⃣") << QStringList{u("E:#⃣")};
        QTest::newRow("digits stay text") << u("0123456789#*") << QStringList{u("T:0123456789#*")};
        QTest::newRow("copyright in text presentation") << u("©2024 ™") << QStringList{u("T:©2024 ™")};
        QTest::newRow("copyright with emoji selector") << u("©️x") << QStringList{u("E:©️"), u("T:x")};
        QTest::newRow("text-default smiley") << u("☺ ☺️") << QStringList{u("T:☺ "), u("E:☺️")};
        // The watch is emoji by default, and U+FE0E turns the second one into text. The selector
        // stays in the run of the character it changes.
        QTest::newRow("emoji-default watch, text selector")
            << u("⌚⌚︎") << QStringList{u("E:⌚"), u("T:⌚︎")};
        QTest::newRow("mixed CJK") << u("香港 🇭🇰 01 节点")
                                   << QStringList{u("T:香港 "), u("E:🇭🇰"), u("T: 01 节点")};
        QTest::newRow("markup characters kept verbatim")
            << u("<b>&\"🇯🇵</b>&amp;") << QStringList{u("T:<b>&\""), u("E:🇯🇵"), u("T:</b>&amp;")};
        // 0xD83C is the first half of a surrogate pair with nothing to complete it. It is built
        // from a QChar because decoding UTF-8 can't produce it, and it must pass through as text,
        // unchanged.
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD83C)) + u("a") << QStringList{QStringLiteral("T:") + QChar(0xD83C) + u("a")};
    }

    void splitsIntoRuns() {
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        const QList<EmojiRun> split = emojiRuns(text);
        QCOMPARE(described(split), runs);
        QString joined;
        for (const EmojiRun &run : split)
            joined += run.text;
        // Splitting must lose and add nothing, selectors and joiners included. This also catches a
        // table row whose expected runs don't add up to its text.
        QCOMPARE(joined, text);
    }
};

QTEST_GUILESS_MAIN(EmojiRunsTest)
#include "test_emoji_runs.moc"
