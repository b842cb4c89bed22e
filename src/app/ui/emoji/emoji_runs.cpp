/*
 * Cuts text into grapheme clusters and merges neighbours of the same kind into runs. emojiRuns
 * walks the cluster boundaries and asks isEmojiCluster about each cluster. That test checks the
 * Unicode properties of the first code point, and scans the later ones for joiners, selectors,
 * keycaps and skin tones.
 */
#include "ui/emoji/emoji_runs.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace ardo {

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kCombiningKeycap = 0x20E3;

bool has(char32_t cp, UProperty property) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), property);
}

bool isKeycapBase(char32_t cp) {
    return (cp >= U'0' && cp <= U'9') || cp == U'#' || cp == U'*';
}

} // namespace

bool isEmojiCluster(QStringView cluster) {
    const QList<uint> points = cluster.toUcs4();
    if (points.isEmpty())
        return false;
    const char32_t first = points.first();
    bool joined = false, textStyle = false, emojiStyle = false, keycap = false, modifier = false;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const char32_t cp = points[i];
        joined |= cp == kZeroWidthJoiner;
        textStyle |= cp == kTextPresentation;
        emojiStyle |= cp == kEmojiPresentation;
        keycap |= cp == kCombiningKeycap;
        modifier |= has(cp, UCHAR_EMOJI_MODIFIER);
    }
    if (has(first, UCHAR_REGIONAL_INDICATOR))
        return true;
    // The base alone settles a keycap: "1" followed by U+20E3 is emoji, a letter followed by it is
    // text.
    if (keycap)
        return isKeycapBase(first);
    // Inside a joined sequence U+FE0E does not decide; the tests below do.
    if (textStyle && !joined)
        return false;
    // Digits have the Emoji property too, so the selector is required: a plain "1" fails every
    // test here and stays text.
    if (emojiStyle && has(first, UCHAR_EMOJI))
        return true;
    if (has(first, UCHAR_EMOJI_PRESENTATION))
        return true;
    if (modifier && has(first, UCHAR_EMOJI_MODIFIER_BASE))
        return true;
    return joined && has(first, UCHAR_EXTENDED_PICTOGRAPHIC);
}

QList<EmojiRun> emojiRuns(const QString &text) {
    QList<EmojiRun> runs;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end != -1 && start < text.size();
         end = clusters.toNextBoundary()) {
        const QStringView cluster = QStringView(text).sliced(start, end - start);
        const bool emoji = isEmojiCluster(cluster);
        // "ab" and then a smiley give two runs, {"ab", false} and {smiley, true}; an empty text
        // gives no runs.
        if (runs.isEmpty() || runs.last().emoji != emoji)
            runs.append({QString(), emoji});
        runs.last().text += cluster;
        start = end;
    }
    return runs;
}

} // namespace ardo
