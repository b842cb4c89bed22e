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
    for (const EmojiRun &run : emojiRuns(text))
        list.append(QVariantMap{{QStringLiteral("text"), run.text}, {QStringLiteral("emoji"), run.emoji}});
    return list;
}

QFont Emoji::fontFor(const QFont &base) const {
    QFont font = base;
    // A single family: the alias is resolved for a font's first family only.
    font.setFamily(family());
    return font;
}

} // namespace ardo
