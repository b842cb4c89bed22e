// The emoji runs for QML: EmojiText draws each run with its own font.
#pragma once

#include <QFont>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class Emoji : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The family emoji runs are drawn with; the font set-up makes it a colour font.
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    static Emoji *instance();
    static Emoji *create(QQmlEngine *, QJSEngine *);

    static QString family();
    // The runs of text as a list of {text, emoji} objects, as they are drawn: emoji
    // runs without the emoji presentation selector (U+FE0F).
    Q_INVOKABLE QVariantList runs(const QString &text) const;
    // The base font (size, weight) with the emoji family in place of its families.
    Q_INVOKABLE QFont fontFor(const QFont &base) const;

private:
    Emoji() = default;
};

} // namespace ardo
