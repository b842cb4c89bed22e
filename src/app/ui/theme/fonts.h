// The fonts the pages name. The light theme's family "Apple_SF" is Inter; emoji runs
// use the family "Twemoji", a colour emoji font; Chinese falls back to Noto Sans CJK
// in the script variant of the chosen language.
//
// Both names are fontconfig aliases: a font whose first family is "Apple_SF" or
// "Twemoji" finds the real one, but a name further down a family list is not looked
// up through aliases. So `families` and `font` carry the real family names, and the
// application font follows them: items made after a change take the fallbacks by
// default. Items shown across a change bind `font: Fonts.font` (an ApplicationWindow
// hands it to its controls); QML cannot set a family list itself.
#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;

// Makes "Apple_SF" and "Twemoji" known to fontconfig (once per process).
void registerFontAliases();

// Registers the two aliases and makes the application font follow the store's theme
// and language. Call once after the application object exists, before QML loads.
void setupFonts(GlobalProvider *store);

// The CJK family for a stored language: Traditional for Hong Kong and Taiwan,
// Simplified otherwise (the same rule that picks the catalogue).
QString cjkFamilyFor(const QString &language);

class Fonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "Apple_SF" in the light theme; the platform's default family in the dark one.
    Q_PROPERTY(QString family READ family NOTIFY changed)
    // The real families in fallback order: Latin, CJK for the language, colour emoji.
    Q_PROPERTY(QStringList families READ families NOTIFY changed)
    // The application font with those families.
    Q_PROPERTY(QFont font READ font NOTIFY changed)
public:
    static Fonts *instance();
    static Fonts *create(QQmlEngine *, QJSEngine *);

    QString family() const { return m_family; }
    QStringList families() const { return m_font.families(); }
    QFont font() const { return m_font; }

    // The family a name resolves to on this system ("Apple_SF" gives "Inter").
    static QString resolvedFamily(const QString &name);
    // Sets the fonts for a theme and a language, the application font with them.
    void follow(bool dark, const QString &language);

Q_SIGNALS:
    void changed();

private:
    Fonts() = default;

    QString m_family;
    QFont m_font;
};

} // namespace ardo
