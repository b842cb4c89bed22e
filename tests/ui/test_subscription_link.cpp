// Subscription links as the desktop hands them over, and what the editor's fields let
// through while typing.
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/temp_state.h"
#include "ui/editor/profile_editor.h"
#include "ui/editor/subscription_link.h"

#include <QTest>

using namespace ardo;
using namespace ardo::test;

namespace {
// The nested address holds +, /, ?, & and =, which carry meaning inside a link. kEncoded is the
// same address percent-encoded: %2B has to come back as a plus, not a blank, and %26 keeps flag=1
// inside the address instead of making it a second parameter of the outer link.
const QString kAddress = QStringLiteral("https://sub.example.com/api?token=a+b/c&flag=1");
const QString kEncoded = QStringLiteral("https%3A%2F%2Fsub.example.com%2Fapi%3Ftoken%3Da%2Bb%2Fc%26flag%3D1");
} // namespace

// Qt Test runs initTestCase once, then the other slots in order of declaration, so all of them
// share one store. The editor and notice objects are reached through instance() and are shared
// too, which is why the import tests close or dismiss what they opened.
class SubscriptionLinkTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempState> m_state;
    // Declared after m_state, so it is destroyed first and the temporary state outlives the store.
    std::unique_ptr<GlobalProvider> m_store;

private Q_SLOTS:
    void initTestCase() {
        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        // A raw pointer is passed and m_store keeps ownership. The import test later reads the
        // screen index from m_store, so the installed instance has to be this one.
        QVERIFY(GlobalProvider::installInstance(m_store.get()));
    }

    // In rows with parses set to false, the address and name columns are only fillers: parsesLinks
    // compares them only when a result exists.
    void parsesLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("clash install-config")
            << "clash://install-config?url=" + kEncoded + "#Office" << true << kAddress << "Office";
        QTest::newRow("sing-box import-remote-profile")
            << "sing-box://import-remote-profile?url=" + kEncoded + "#Home" << true << kAddress << "Home";
        // The fragment is UTF-8 in percent form, three bytes for each character: E5 8A 9E and E5
        // 85 AC give the two characters expected.
        QTest::newRow("encoded name") << "clash://install-config?url=" + kEncoded + "#%E5%8A%9E%E5%85%AC"
                                      << true << kAddress << QStringLiteral("办公");
        QTest::newRow("scheme upper case")
            << "CLASH://install-config?url=" + kEncoded + "#Office" << true << kAddress << "Office";
        // In this row and the next two the address is still taken from url, but the fragment
        // becomes a name only when scheme and host form one of the pairs above.
        QTest::newRow("clash other host")
            << "clash://import-remote-profile?url=" + kEncoded + "#Office" << true << kAddress << "";
        QTest::newRow("sing-box other host")
            << "sing-box://install-config?url=" + kEncoded + "#Office" << true << kAddress << "";
        QTest::newRow("other scheme")
            << "https://install-config?url=" + kEncoded + "#Office" << true << kAddress << "";
        // A missing url parameter is not a parse failure: the result exists with an empty address,
        // so callers can't take a value as proof of an address.
        QTest::newRow("no url parameter")
            << QStringLiteral("clash://install-config?name=x#Office") << true << ""
            << "Office";
        // zz is not a pair of hex digits, and the whole link is refused, its readable name
        // included.
        QTest::newRow("broken escape")
            << QStringLiteral("clash://install-config?url=%zz#Office") << false << ""
            << "";
        QTest::newRow("blank in host") << QStringLiteral("clash://install config?url=x") << false << ""
                                       << "";
        QTest::newRow("no scheme") << QStringLiteral("install-config?url=x") << false << ""
                                   << "";
        QTest::newRow("empty") << QString() << false << ""
                               << "";
    }
    void parsesLinks() {
        QFETCH(QString, link);
        QFETCH(bool, parses);
        QFETCH(QString, address);
        QFETCH(QString, name);
        const auto parsed = parseSubscriptionLink(link);
        QCOMPARE(parsed.has_value(), parses);
        if (parsed) {
            QCOMPARE(parsed->address, address);
            QCOMPARE(parsed->name, name);
        }
    }

    // Shown to the user, but kept out of the log: a link may carry a token.
    void malformedLinkIsReported() {
        const QString link = QStringLiteral("clash://install-config?url=https://a.example/s?token=%zz");
        // Static, because a message handler is a plain function pointer: the lambda can't capture,
        // yet it can reach a static local.
        static QStringList logged;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
        importSubscriptionLink(link);
        // Restored before the checks, since a failing check returns from the method at once and
        // would leave the test's handler installed.
        qInstallMessageHandler(previous);
        QVERIFY2(!logged.join(QLatin1Char('\n')).contains(QLatin1String("token")),
                 qPrintable(logged.join(' ')));
        QCOMPARE(NoticeService::instance()->text(), "can not parse: " + link);
        QCOMPARE(NoticeService::instance()->kind(), NoticeService::Kind::Error);
        QVERIFY(!ProfileEditor::instance()->isOpen());
        NoticeService::instance()->dismiss();
    }

    void linkOpensTheEditorOnProfiles() {
        // Starts away from the Profiles index, so the later comparison with 1 proves that the
        // import switched the screen.
        m_store->setScreenIndex(0);
        importSubscriptionLink("clash://install-config?url=" + kEncoded + "#Office");
        ProfileEditor *editor = ProfileEditor::instance();
        QVERIFY(editor->isOpen());
        QVERIFY(editor->isAdding());
        QVERIFY(editor->hasForm());
        QCOMPARE(editor->address(), kAddress);
        QCOMPARE(editor->name(), QStringLiteral("Office"));
        QCOMPARE(m_store->screenIndex(), 1);
        QVERIFY(m_store->allProfile().empty()); // added only by a successful save
        editor->close();
        QVERIFY(!editor->isOpen());
    }

    void filters_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Removed characters leave no blank behind: the tab and the CR LF pair vanish and the
        // pieces join up.
        QTest::newRow("name drops line feeds and tabs") << "name"
                                                        << "My\tSub\r\nscription"
                                                        << "MySubscription";
        QTest::newRow("name keeps blanks") << "name"
                                           << "My Sub 1"
                                           << "My Sub 1";
        // Covers Unicode blanks as well as ASCII ones: U+00A0 is the no-break space and U+3000 the
        // ideographic space.
        QTest::newRow("address drops every white space")
            << "address" << QStringLiteral("ht tp:\n//a\t.b\u00a0/c\u3000d") << "http://a.b/cd";
        QTest::newRow("address keeps the rest") << "address" << kAddress << kAddress;
        QTest::newRow("interval keeps digits") << "interval"
                                               << "1a2-3 "
                                               << "123";
        // Eleven digits go in and the first ten stay; the surplus is cut from the end.
        QTest::newRow("interval at most ten digits") << "interval"
                                                     << "12345678901"
                                                     << "1234567890";
        // U+FF12 is a fullwidth 2 and U+0663 an Arabic-Indic 3. Both count as digits in Unicode,
        // so a test such as QChar::isDigit would let them through.
        QTest::newRow("interval drops other scripts' digits")
            << "interval" << QStringLiteral("1\uff12\u0663") << "1";
        QTest::newRow("interval empty") << "interval"
                                        << ""
                                        << "";
    }
    void filters() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // Any field other than "name" or "address" falls through to the interval filter, so a
        // misspelt field in a new row would test that one without notice.
        const QString out = field == QLatin1String("name")      ? ProfileEditor::filterName(typed)
                            : field == QLatin1String("address") ? ProfileEditor::filterAddress(typed)
                                                                : ProfileEditor::filterInterval(typed);
        QCOMPARE(out, kept);
    }
};

QTEST_MAIN(SubscriptionLinkTest)
#include "test_subscription_link.moc"
