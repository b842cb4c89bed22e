#include "ui/emoji/emoji_qml.h"

#include "ui/emoji/emoji_runs.h"

#include <QQmlEngine>

namespace ardo {

Emoji *Emoji::instance() {
    static auto *emoji = new Emoji;
    return emoji;
}

Emoji *Emoji::create(QQmlEngine *, QJSEngine *) {
    auto *emoji = instance();
    QQmlEngine::setObjectOwnership(emoji, QQmlEngine::CppOwnership);
    return emoji;
}

QString Emoji::family() {
    return QStringLiteral("Twemoji");
}

QVariantList Emoji::runs(const QString &text) const {
    QVariantList list;
    for (EmojiRun &run : emojiRuns(text)) {
        // Qt 6.4 draws nothing at all for a line holding U+FE0F in the colour emoji
        // font. The run's font already asks for emoji presentation, so the selector
        // adds nothing there; without it keycaps, hearts and joined flags come out right.
        if (run.emoji)
            run.text.remove(QChar(0xFE0F));
        list.append(QVariantMap{{QStringLiteral("text"), run.text}, {QStringLiteral("emoji"), run.emoji}});
    }
    return list;
}

QFont Emoji::fontFor(const QFont &base) const {
    QFont font = base;
    // A single family: the alias is resolved for a font's first family only.
    font.setFamily(family());
    return font;
}

} // namespace ardo
