/*
 * Keeps the message texts in one table and picks a column of it by locale. A stored language
 * string goes through parseLocale and lookupAppLocalizations to one of four fixed catalogue
 * objects, which setCurrentLanguage makes the current one for the whole program. It then signals
 * L10n, through which QML reads the texts as a map. Until the first such call the English
 * catalogue and en_US are in force.
 */
#include "l10n/app_localizations.h"
#include "l10n/l10n_qml.h"

#include "base/types.h"

#include <QHash>
#include <QQmlEngine>

#include <array>

namespace ardo {

namespace {

// nullptr: the Traditional variant inherits the Simplified text.
#define ARDO_INHERIT nullptr

// en and zh must be set in each row: text() replaces only a null tw or hk, and takes zh for it.
struct Row {
    const char *name;
    const char *en;
    const char *zh;
    const char *tw;
    const char *hk;
};

// MsgKey is made from the same catalogue in the same order, so a key's number is its row index.
constexpr std::array<Row, kMessageCount> kRows{{
#define ARDO_MSG(key, en, zh, tw, hk) {#key, en, zh, tw, hk},
#include "l10n/catalogue.def"
#undef ARDO_MSG
}};

QString normalisedLanguage(const QString &code) {
    static const QHash<QString, QString> aliases{{"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"},
                                                 {"mo", "ro"}, {"sh", "sr"}, {"tl", "fil"}};
    const QString lower = code.toLower();
    return aliases.value(lower, lower);
}

// Upper case comes first because the table's keys are upper case: "dd" becomes "DD", then "DE".
QString normalisedCountry(const QString &code) {
    return replaceWithdrawnRegion(code.toUpper());
}

const AppLocalizations *g_current = nullptr;
QString g_currentLocale = QStringLiteral("en_US");

} // namespace

QString replaceWithdrawnRegion(const QString &code) {
    static const QHash<QString, QString> successors{{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"},
                                                    {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
    return successors.value(code, code);
}

QString Locale::toString() const {
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('_') + countryCode;
}

// The objects are made once and stay in place, so references to them remain valid and
// setCurrentLanguage can compare addresses.
const AppLocalizations &AppLocalizations::forVariant(Variant v) {
    static const AppLocalizations en(Variant::En), zh(Variant::Zh), tw(Variant::ZhTw), hk(Variant::ZhHk);
    switch (v) {
    case Variant::En:
        return en;
    case Variant::Zh:
        return zh;
    case Variant::ZhTw:
        return tw;
    case Variant::ZhHk:
        break;
    }
    return hk;
}

QString AppLocalizations::text(MsgKey key) const {
    const Row &row = kRows[static_cast<std::size_t>(key)];
    const char *s = row.zh;
    switch (m_variant) {
    case Variant::En:
        s = row.en;
        break;
    case Variant::Zh:
        break;
    case Variant::ZhTw:
        if (row.tw)
            s = row.tw;
        break;
    case Variant::ZhHk:
        if (row.hk)
            s = row.hk;
        break;
    }
    return QString::fromUtf8(s);
}

// One trailing underscore is dropped, so a key can be spelled delete_ where the bare word is
// reserved in C++, and still be named "delete".
QString AppLocalizations::keyName(MsgKey key) {
    QString name = QString::fromLatin1(kRows[static_cast<std::size_t>(key)].name);
    if (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name;
}

// Compares the shortened names, case-sensitively: "delete" would find the key delete_, while
// "delete_" would not.
std::optional<MsgKey> AppLocalizations::keyFromName(const QString &name) {
    for (int i = 0; i < kMessageCount; ++i)
        if (keyName(static_cast<MsgKey>(i)) == name)
            return static_cast<MsgKey>(i);
    return std::nullopt;
}

QList<Locale> supportedLocales() {
    return {{"zh", "CN"}, {"zh", "TW"}, {"zh", "HK"}, {"en", "US"}};
}

// The country plays no part, and the languages accepted are those for which lookupAppLocalizations
// does not throw.
bool isSupported(const Locale &locale) {
    const QString lang = normalisedLanguage(locale.languageCode);
    return lang == QLatin1String("en") || lang == QLatin1String("zh");
}

const AppLocalizations &lookupAppLocalizations(const Locale &locale) {
    const QString lang = normalisedLanguage(locale.languageCode);
    const QString country = normalisedCountry(locale.countryCode);
    using V = AppLocalizations::Variant;
    // The two regional variants are tested before plain Chinese, which takes any other country:
    // zh_SG gets Zh, as does zh without a country.
    if (lang == QLatin1String("zh") && country == QLatin1String("HK"))
        return AppLocalizations::forVariant(V::ZhHk);
    if (lang == QLatin1String("zh") && country == QLatin1String("TW"))
        return AppLocalizations::forVariant(V::ZhTw);
    if (lang == QLatin1String("en"))
        return AppLocalizations::forVariant(V::En);
    if (lang == QLatin1String("zh"))
        return AppLocalizations::forVariant(V::Zh);
    throw APPException(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\".")
                           .arg(locale.toString()));
}

Locale parseLocale(const QString &language) {
    const QStringList parts = language.toLower().split(QLatin1Char('_'));
    // Tested before English, so a region part decides whatever the language: "zh_TW" splits into
    // zh and tw and gives zh_HK. An empty or unknown string ends at zh_CN.
    if (parts.contains(QLatin1String("hk")) || parts.contains(QLatin1String("tw")))
        return {QStringLiteral("zh"), QStringLiteral("HK")};
    if (parts.contains(QLatin1String("en")))
        return {QStringLiteral("en"), QStringLiteral("US")};
    return {QStringLiteral("zh"), QStringLiteral("CN")};
}

const AppLocalizations &appLocalizations() {
    return g_current ? *g_current : AppLocalizations::forVariant(AppLocalizations::Variant::En);
}

void setCurrentLanguage(const QString &language) {
    const Locale locale = parseLocale(language);
    // parseLocale returns only supported locales, so the lookup does not throw here.
    const AppLocalizations *next = &lookupAppLocalizations(locale);
    // g_current is null before the first call, so even a first choice of English is stored and
    // signalled. Later, the same variant means the same locale, and nothing needs updating.
    if (next == g_current)
        return;
    g_current = next;
    g_currentLocale = locale.toString();
    // Emitted last, so that slots reading messages() or locale() already see the new language.
    Q_EMIT L10n::instance()->languageChanged();
}

L10n *L10n::instance() {
    static auto *l10n = new L10n;
    return l10n;
}

L10n *L10n::create(QQmlEngine *, QJSEngine *) {
    auto *l10n = instance();
    // Without this the QML engine could take ownership and delete the object that instance() goes
    // on returning.
    QQmlEngine::setObjectOwnership(l10n, QQmlEngine::CppOwnership);
    return l10n;
}

// A copy built anew on each call; a map fetched earlier keeps the old language's texts after
// languageChanged.
QVariantMap L10n::messages() const {
    QVariantMap map;
    const AppLocalizations &cat = appLocalizations();
    for (int i = 0; i < kMessageCount; ++i)
        map.insert(AppLocalizations::keyName(static_cast<MsgKey>(i)), cat.text(static_cast<MsgKey>(i)));
    return map;
}

QString L10n::locale() const {
    return g_currentLocale;
}

} // namespace ardo
