// The message catalogue: every key in every variant, inheritance, locale choice.
#include "base/types.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_qml.h"

#include <QTest>

using namespace ardo;
using V = AppLocalizations::Variant;

// Checks the message catalogue first by walking the key numbers, then by table rows that take a
// language and country through lookupAppLocalizations to one text. Further tests cover which
// locales are supported and how parseLocale turns a language string into one of them. The last
// test switches the shared current language with setCurrentLanguage and reads it back through
// appLocalizations and the L10n object. It ends with en_US set, so a test placed after it would
// start from that language.
class CatalogueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyInEveryVariant() {
        int twOverrides = 0, hkOverrides = 0;
        const auto &zh = AppLocalizations::forVariant(V::Zh);
        // The cast below relies on the keys being numbered from 0 to kMessageCount - 1 without
        // gaps.
        for (int i = 0; i < kMessageCount; ++i) {
            const auto key = static_cast<MsgKey>(i);
            // An inherited text passes too, since text() is asked for the final result. The first
            // empty one ends the test and reports its key's name.
            for (V v : {V::En, V::Zh, V::ZhTw, V::ZhHk})
                QVERIFY2(!AppLocalizations::forVariant(v).text(key).isEmpty(),
                         qPrintable(AppLocalizations::keyName(key)));
            // Each comparison adds 0 or 1: dashboardTitle counts for Hong Kong (控制台 against 控制面板)
            // but not for Taiwan, which inherits it.
            twOverrides += AppLocalizations::forVariant(V::ZhTw).text(key) != zh.text(key);
            hkOverrides += AppLocalizations::forVariant(V::ZhHk).text(key) != zh.text(key);
            // The round trip also proves the names unique: if two keys shared one, the lookup
            // could give back only one of them and the other would fail here.
            QCOMPARE(AppLocalizations::keyFromName(AppLocalizations::keyName(key)),
                     std::optional<MsgKey>(key));
        }
        // Adding or removing a key changes this number, and the counts below too if its
        // Traditional text differs from the Simplified one.
        QCOMPARE(kMessageCount, 158);
        // Overrides that repeat the Simplified text are not counted by a comparison;
        // none exist in the catalogue, so these equal the numbers of overrides.
        QCOMPARE(twOverrides, 88);
        // So 158 - 126 = 32 keys read the same in Hong Kong as in Simplified Chinese, and 158 - 88
        // = 70 in Taiwan.
        QCOMPARE(hkOverrides, 126);
    }

    void variantTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hk overrides") << "zh"
                                      << "HK"
                                      << "dashboardTitle"
                                      << "控制台";
        QTest::newRow("tw inherits") << "zh"
                                     << "TW"
                                     << "dashboardTitle"
                                     << "控制面板";
        QTest::newRow("cn") << "zh"
                            << "CN"
                            << "dashboardTitle"
                            << "控制面板";
        QTest::newRow("en") << "en"
                            << "US"
                            << "dashboardTitle"
                            << "Home";
        QTest::newRow("en_GB") << "en"
                               << "GB"
                               << "modeProxy"
                               << "Proxy";
        // modeProxy has a different text in each of the four variants, so a country that falls
        // back to the wrong one shows up. Singapore and an empty country both get the Simplified
        // text.
        QTest::newRow("zh_SG") << "zh"
                               << "SG"
                               << "modeProxy"
                               << "全局";
        QTest::newRow("plain zh") << "zh"
                                  << ""
                                  << "modeProxy"
                                  << "全局";
        QTest::newRow("tw proxy") << "zh"
                                  << "TW"
                                  << "modeProxy"
                                  << "代理";
        QTest::newRow("hk proxy") << "zh"
                                  << "HK"
                                  << "modeProxy"
                                  << "全域";
        QTest::newRow("tw exit") << "zh"
                                 << "TW"
                                 << "trayExit"
                                 << "結束";
        // Taiwan has its own text for this key, so 退出 shows that Hong Kong inherits from
        // Simplified Chinese and not from Taiwan.
        QTest::newRow("hk exit inherits") << "zh"
                                          << "HK"
                                          << "trayExit"
                                          << "退出";
        // A reserved word in C++ cannot be an enumerator's name, yet the lookup must still find
        // the key under the plain word.
        QTest::newRow("keyword key") << "zh"
                                     << "TW"
                                     << "delete"
                                     << "刪除";
        QTest::newRow("core failure hk") << "zh"
                                         << "HK"
                                         << "failedToStartCore"
                                         << "啟動核心失敗，請查看日誌或重試";
        // The Logs page's names, which screen readers look controls up by.
        QTest::newRow("logs cn") << "zh"
                                 << "CN"
                                 << "logs"
                                 << "日志";
        QTest::newRow("logs hk") << "zh"
                                 << "HK"
                                 << "logs"
                                 << "日誌";
        QTest::newRow("logs tw") << "zh"
                                 << "TW"
                                 << "logs"
                                 << "日誌";
        QTest::newRow("search cn") << "zh"
                                   << "CN"
                                   << "search"
                                   << "搜索";
        // The word itself differs from 搜索, so converting the characters alone would not give this
        // text.
        QTest::newRow("search hk") << "zh"
                                   << "HK"
                                   << "search"
                                   << "搜尋";
        QTest::newRow("show log cn") << "zh"
                                     << "CN"
                                     << "showLog"
                                     << "查看日志";
        QTest::newRow("show log hk") << "zh"
                                     << "HK"
                                     << "showLog"
                                     << "查看日誌";
    }
    void variantTexts() {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const auto msg = AppLocalizations::keyFromName(key);
        // Ends the row on an unknown key name, before the empty optional would be dereferenced
        // below.
        QVERIFY(msg);
        // The locale is built directly, without parseLocale, which would turn zh_TW into zh_HK and
        // leave the Taiwan texts unreached.
        QCOMPARE(lookupAppLocalizations({language, country}).text(*msg), expected);
    }

    void unsupportedLocales() {
        QVERIFY(!isSupported({QStringLiteral("fr"), QStringLiteral("FR")}));
        QVERIFY(isSupported({QStringLiteral("en"), QString()}));
        QVERIFY(isSupported({QStringLiteral("zh"), QStringLiteral("TW")}));
        // The lookup throws for a language it lacks, whereas parseLocale falls back to zh_CN for
        // the same fr.
        QVERIFY_THROWS_EXCEPTION(APPException,
                                 lookupAppLocalizations({QStringLiteral("fr"), QStringLiteral("FR")}));
        try {
            lookupAppLocalizations({QStringLiteral("de"), QStringLiteral("DE")});
        } catch (const APPException &e) {
            QVERIFY(e.message().contains(QStringLiteral("de_DE")));
        }
        QCOMPARE(supportedLocales().size(), 4);
        QCOMPARE(supportedLocales().first().toString(), QStringLiteral("zh_CN"));
    }

    void parseLocaleTable_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh_TW gives HK") << "zh_TW"
                                        << "zh_HK";
        // With a script in the middle the country is the third part, and the result must be the
        // same as for zh_TW.
        QTest::newRow("zh_Hant_TW") << "zh_Hant_TW"
                                    << "zh_HK";
        QTest::newRow("hk") << "zh_HK"
                            << "zh_HK";
        QTest::newRow("en_GB") << "en_GB"
                               << "en_US";
        QTest::newRow("EN upper") << "EN"
                                  << "en_US";
        QTest::newRow("fr") << "fr"
                            << "zh_CN";
        // An empty string takes the same fallback as an unknown language.
        QTest::newRow("empty") << ""
                               << "zh_CN";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "zh_CN";
    }
    void parseLocaleTable() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(parseLocale(language).toString(), expected);
    }

    void currentFollowsLanguage() {
        setCurrentLanguage(QStringLiteral("zh_TW"));
        // The language string goes through the same mapping as in the table above, so zh_TW
        // selects the Hong Kong variant.
        QCOMPARE(appLocalizations().variant(), V::ZhHk);
        QCOMPARE(L10n::instance()->messages().value(QStringLiteral("navHome")).toString(),
                 QStringLiteral("主頁"));
        // A second switch shows that the first language is not kept: appLocalizations is asked
        // again and must give the English text.
        setCurrentLanguage(QStringLiteral("en_US"));
        QCOMPARE(appLocalizations().noProfile(), QStringLiteral("No Profile."));
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "test_catalogue.moc"
