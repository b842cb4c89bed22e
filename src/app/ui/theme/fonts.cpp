#include "ui/theme/fonts.h"

#include "l10n/app_localizations.h"
#include "state/global_provider.h"
#include "ui/emoji/emoji_qml.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

#include <fontconfig/fontconfig.h>

namespace ardo {

namespace {

// "Twemoji" is Debian's Noto Color Emoji (CBDT bitmaps): Qt 6.4 draws those in colour.
// The COLR build of Twemoji loads but Qt 6.4 renders its layered glyphs as nothing,
// so a program shipping it would show blanks where the flags belong.
constexpr char kAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Apple_SF</family>
    <prefer><family>Inter</family></prefer>
  </alias>
  <alias binding="same">
    <family>Twemoji</family>
    <prefer><family>Noto Color Emoji</family></prefer>
  </alias>
</fontconfig>
)";

const QString kLightFamily = QStringLiteral("Apple_SF");

} // namespace

void registerFontAliases() {
    // The static's initialiser runs on the first call alone, so later calls do not load the rules
    // again.
    static const bool registered = FcConfigParseAndLoadFromMemory(
        FcConfigGetCurrent(), reinterpret_cast<const FcChar8 *>(kAliases), FcTrue);
    Q_UNUSED(registered);
}

void setupFonts(GlobalProvider *store) {
    registerFontAliases();
    Fonts *fonts = Fonts::instance();
    auto follow = [fonts, store] { fonts->follow(store->useDarkMode(), store->language()); };
    QObject::connect(store, &GlobalProvider::useDarkModeChanged, fonts, follow);
    QObject::connect(store, &GlobalProvider::languageChanged, fonts, follow);
    follow();
}

QString cjkFamilyFor(const QString &language) {
    return parseLocale(language).countryCode == QLatin1String("HK") ? QStringLiteral("Noto Sans CJK TC")
                                                                    : QStringLiteral("Noto Sans CJK SC");
}

Fonts *Fonts::instance() {
    static auto *fonts = new Fonts;
    return fonts;
}

Fonts *Fonts::create(QQmlEngine *, QJSEngine *) {
    auto *fonts = instance();
    // Without this the QML engine would own the process-wide object and delete it on teardown.
    QQmlEngine::setObjectOwnership(fonts, QQmlEngine::CppOwnership);
    return fonts;
}

// Asked of fontconfig, which answers from its cache: a QFontInfo would open the font
// itself, and the colour emoji font is megabytes of bitmaps read before the first frame.
QString Fonts::resolvedFamily(const QString &name) {
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.toUtf8().constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *family = nullptr;
    QString resolved = name;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        resolved = QString::fromUtf8(reinterpret_cast<const char *>(family));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return resolved;
}

void Fonts::follow(bool dark, const QString &language) {
    const QString family =
        dark ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : kLightFamily;
    QFont font = QGuiApplication::font();
    // The order is the fallback order. In the light theme with a Hong Kong locale it is Inter,
    // Noto Sans CJK TC, Noto Color Emoji, where those are installed.
    font.setFamilies({resolvedFamily(family), cjkFamilyFor(language), resolvedFamily(Emoji::family())});
    // The family is compared as well, since the font holds resolved names: if the dark theme's
    // system family is Inter too, the font stays equal while the family still changes from
    // Apple_SF.
    if (family == m_family && font == m_font)
        return;
    m_family = family;
    m_font = font;
    QGuiApplication::setFont(font);
    Q_EMIT changed();
}

} // namespace ardo
