// The colour roles the pages read, their fade between light and dark, and the fonts
// each theme and language get.
#include "state/global_provider.h"
#include "support/program_qml.h"
#include "support/temp_state.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;

namespace {

// Drives the palette and font singletons through the dark-mode and language settings, then checks
// what QML bindings and the application font see. The setup slot builds one engine and one holder
// object, and later colour reads are evaluated in that object's context. GlobalProvider, Palette
// and Fonts keep their state from one test to the next, so the colour tests first set a mode and
// wait for the fade to settle. The names below must match both the members of Colors in QML and
// the properties of Palette.
const QStringList kRoles = {"primary",
                            "onPrimary",
                            "primaryContainer",
                            "onPrimaryContainer",
                            "secondary",
                            "onSecondary",
                            "secondaryContainer",
                            "onSecondaryContainer",
                            "tertiary",
                            "onTertiary",
                            "tertiaryContainer",
                            "onTertiaryContainer",
                            "error",
                            "onError",
                            "errorContainer",
                            "onErrorContainer",
                            "surface",
                            "onSurface",
                            "onSurfaceVariant",
                            "surfaceVariant",
                            "surfaceContainerLowest",
                            "surfaceContainerLow",
                            "surfaceContainer",
                            "surfaceContainerHigh",
                            "surfaceContainerHighest",
                            "outline",
                            "outlineVariant",
                            "inverseSurface",
                            "inverseOnSurface",
                            "inversePrimary",
                            "shadow",
                            "scrim",
                            "background",
                            "onBackground"};

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
    test::TempState m_state;
    // Members are destroyed in reverse order, so m_holder goes before the engine that created it,
    // and m_state outlives both.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_holder;

    // What a page's binding "Colors.<role>" reads.
    QVariant fromQml(const QString &member) {
        QQmlExpression expression(qmlContext(m_holder.get()), m_holder.get(),
                                  QStringLiteral("Colors.") + member);
        const QVariant value = expression.evaluate();
        // A failed evaluation only logs a warning. The caller then gets no usable value: the
        // colour is invalid or the bool is false, and its own check has to fail.
        if (expression.hasError())
            qWarning() << expression.error();
        return value;
    }

private Q_SLOTS:
    void initTestCase() {
        // The engine must be set up before setData, which compiles the document and resolves its
        // imports.
        test::setUpLikeTheProgram(m_engine);
        // Expressions in this object's context see the module's singletons.
        QQmlComponent component(&m_engine);
        // The imports of a page: QtQuick's own types must not hide the palette.
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport ArdoVPN.App\nQtObject {}\n",
                          QUrl(QStringLiteral("file:///t.qml")));
        // create() returns null when the document does not compile, and otherwise hands ownership
        // to the caller. Without a holder, fromQml has no context to evaluate in, so setup stops
        // here with the component's errors.
        m_holder.reset(component.create());
        QVERIFY2(m_holder, qPrintable(component.errorString()));
        registerFontAliases();
    }

    void everyRoleIsReadableFromQml() {
        GlobalProvider::instance()->setUseDarkMode(false);
        Palette *palette = Palette::instance();
        // An earlier fade may still be running, so this spins the event loop until the light
        // surface is reached.
        QTRY_COMPARE(palette->surface(), Palette::schemeColor(Palette::Role_surface, false));
        for (const QString &role : kRoles) {
            const QColor seen = fromQml(role).value<QColor>();
            // Checked before the comparison, because a name missing on both sides would give two
            // invalid colours that compare equal.
            QVERIFY2(seen.isValid(), qPrintable(role));
            QCOMPARE(seen, palette->property(role.toLatin1()).value<QColor>());
        }
        // Not one of kRoles, so it is compared with a fixed value: red 255, green 186, blue 51.
        QCOMPARE(fromQml(QStringLiteral("delaySlow")).value<QColor>(), QColor(0xFFBA33));
        // Light surfaces are light and dark ones dark, whatever the generator did.
        QVERIFY(Palette::schemeColor(Palette::Role_surface, false).lightness() > 200);
        QVERIFY(Palette::schemeColor(Palette::Role_surface, true).lightness() < 50);
        QVERIFY(Palette::schemeColor(Palette::Role_onSurface, false).lightness() < 50);
    }

    void rolesFadeToTheOtherTheme() {
        GlobalProvider *store = GlobalProvider::instance();
        store->setUseDarkMode(false);
        Palette *palette = Palette::instance();
        const QColor light = Palette::schemeColor(Palette::Role_surface, false);
        const QColor dark = Palette::schemeColor(Palette::Role_surface, true);
        QTRY_COMPARE(palette->surface(), light);

        // The spy is attached only after the light scheme has settled, so it counts just the steps
        // of the coming fade.
        QSignalSpy steps(palette, &Palette::colorsChanged);
        QElapsedTimer clock;
        clock.start();
        store->setUseDarkMode(true);
        // The flag flips at once, while the colours are still on their way.
        QVERIFY(fromQml(QStringLiteral("dark")).toBool());
        // Not switched at once: the colour passes through values between the two.
        QVERIFY(palette->surface() != dark);
        QTRY_COMPARE(palette->surface(), dark);
        // The clock started before the switch, so it covers the whole fade; 20 ms are allowed for
        // timer rounding.
        QVERIFY(clock.elapsed() >= Palette::fadeDuration() - 20);
        // A plain jump could pass with a single notification; a fade needs at least one step in
        // between.
        QVERIFY(steps.size() >= 2);

        // Turning back half-way ends on the scheme asked for last.
        store->setUseDarkMode(false);
        // Waits only until the colour has left the dark value, so the next switch reverses a fade
        // that is still under way.
        QTRY_VERIFY(palette->surface() != dark);
        store->setUseDarkMode(true);
        QTRY_COMPARE(palette->surface(), dark);
    }

    void aliasesResolveToInstalledFonts() {
        QCOMPARE(Fonts::resolvedFamily(QStringLiteral("Apple_SF")), QStringLiteral("Inter"));
        QCOMPARE(Fonts::resolvedFamily(QStringLiteral("Twemoji")), QStringLiteral("Noto Color Emoji"));
    }

    void fontsFollowThemeAndLanguage_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        // The family expected in second place, between the text font and the emoji font.
        QTest::addColumn<QString>("cjk");

        QTest::newRow("light, English") << false << "en_US"
                                        << "Noto Sans CJK SC";
        QTest::newRow("light, Simplified") << false << "zh_CN"
                                           << "Noto Sans CJK SC";
        QTest::newRow("light, Hong Kong") << false << "zh_HK"
                                          << "Noto Sans CJK TC";
        QTest::newRow("light, Taiwan") << false << "zh_TW"
                                       << "Noto Sans CJK TC";
        // Here a script subtag stands between language and region, and the Traditional family is
        // still expected.
        QTest::newRow("dark, platform text") << true << "zh_Hant_TW"
                                             << "Noto Sans CJK TC";
        QTest::newRow("dark, unset") << true << ""
                                     << "Noto Sans CJK SC";
    }

    void fontsFollowThemeAndLanguage() {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(QString, cjk);
        Fonts *fonts = Fonts::instance();
        // Called directly rather than through the store, so each row sets both inputs itself.
        fonts->follow(dark, language);

        const QString platform = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        // family() keeps the alias while families() holds resolved names. For light zh_HK,
        // family() is "Apple_SF" and the list is Inter, Noto Sans CJK TC, Noto Color Emoji.
        QCOMPARE(fonts->family(), dark ? platform : QStringLiteral("Apple_SF"));
        const QStringList expected = {dark ? Fonts::resolvedFamily(platform) : QStringLiteral("Inter"), cjk,
                                      QStringLiteral("Noto Color Emoji")};
        QCOMPARE(fonts->families(), expected);
        QCOMPARE(QGuiApplication::font().families(), expected);
    }

    void storeChangesReachTheFonts() {
        GlobalProvider *store = GlobalProvider::instance();
        store->setUseDarkMode(false);
        store->setLanguage(QStringLiteral("en_US"));
        // From here on, changes in the store must reach Fonts by themselves. The comparisons do
        // not wait, so the update has to happen within the setter call.
        setupFonts(store);
        QCOMPARE(Fonts::instance()->family(), QStringLiteral("Apple_SF"));
        store->setLanguage(QStringLiteral("zh_HK"));
        // value(1) is the CJK entry; on a shorter list it yields an empty string, so the test
        // fails instead of asserting.
        QCOMPARE(Fonts::instance()->families().value(1), QStringLiteral("Noto Sans CJK TC"));
        store->setUseDarkMode(true);
        QCOMPARE(Fonts::instance()->family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
};

// Fonts and colours need a GUI application object, which this macro creates before the slots run.
QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
