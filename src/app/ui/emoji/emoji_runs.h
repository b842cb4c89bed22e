// Splitting a text into runs of emoji and runs of other text, so that the emoji runs
// can be drawn with the colour emoji font and the rest with the surrounding style.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace ardo {

struct EmojiRun {
    QString text;
    bool emoji = false;
    bool operator==(const EmojiRun &) const = default;
};

// True when the grapheme cluster is drawn as an emoji: a flag, a keycap, a picture
// with emoji presentation (by default or through U+FE0F), a skin-tone or joined
// sequence. Pictographs in text presentation (a plain ©, a digit, U+FE0E) are text.
bool isEmojiCluster(QStringView cluster);

// Consecutive clusters of the same kind form one run; the runs joined give the text.
QList<EmojiRun> emojiRuns(const QString &text);

} // namespace ardo
