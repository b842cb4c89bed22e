// The message catalogue in its four variants, and the locale rules around it.
#pragma once

#include <QString>

#include <optional>

namespace ardo {

enum class MsgKey {
#define ARDO_MSG(key, en, zh, tw, hk) key,
#include "l10n/catalogue.def"
#undef ARDO_MSG
};

inline constexpr int kMessageCount = 0
#define ARDO_MSG(key, en, zh, tw, hk) +1
#include "l10n/catalogue.def"
#undef ARDO_MSG
    ;

// A locale as language and country codes ("zh", "HK"); country may be empty.
struct Locale {
    QString languageCode;
    QString countryCode;
    QString toString() const;
    bool operator==(const Locale &) const = default;
};

class AppLocalizations {
public:
    enum class Variant { En, Zh, ZhTw, ZhHk };

    static const AppLocalizations &forVariant(Variant v);

    Variant variant() const { return m_variant; }
    QString text(MsgKey key) const;

#define ARDO_MSG(key, en, zh, tw, hk)                                                                        \
    QString key() const {                                                                                    \
        return text(MsgKey::key);                                                                            \
    }
#include "l10n/catalogue.def"
#undef ARDO_MSG

    static QString keyName(MsgKey key);
    static std::optional<MsgKey> keyFromName(const QString &name);

private:
    explicit AppLocalizations(Variant v)
        : m_variant(v) {}
    Variant m_variant;
};

// Supported locales, in the order the application declares them.
QList<Locale> supportedLocales();

// True for English and Chinese (after replacing deprecated language codes).
bool isSupported(const Locale &locale);

// The withdrawn region codes (BU, DD, FX, TP, YD, ZR) replaced by their successors;
// other codes unchanged.
QString replaceWithdrawnRegion(const QString &code);

// Picks the variant; throws APPException naming the locale when unsupported.
const AppLocalizations &lookupAppLocalizations(const Locale &locale);

// Maps a stored language string to zh_HK, en_US or zh_CN (never zh_TW).
Locale parseLocale(const QString &language);

// The catalogue in force for code outside the screens; follows the store's language.
const AppLocalizations &appLocalizations();
void setCurrentLanguage(const QString &language);

} // namespace ardo
