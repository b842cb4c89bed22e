// The payment-method sheet and the order confirmation, drawn in a real window and
// answered with real mouse clicks and keys: what each gesture answers, and that the
// plan's name (it comes from the service) is shown as plain text.
#include "state/pending_question.h"
#include "support/program_qml.h"
#include "support/quick_items.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

using namespace ardo;

namespace {

// Both popups live in one window, each bound to its own question, so a test can ask one while the
// other stays closed. The properties are required: the window cannot be created without them.
const char kWindow[] = "import QtQuick\n"
                       "import QtQuick.Controls\n"
                       "import ArdoVPN.App\n"
                       "ApplicationWindow {\n"
                       "    id: root\n"
                       "    width: 800; height: 600; visible: true\n"
                       "    required property PendingQuestion payment\n"
                       "    required property PendingQuestion confirm\n"
                       "    PaymentMethodSheet { question: root.payment }\n"
                       "    ConfirmOrderDialog { question: root.confirm }\n"
                       "}\n";

// What a question ended with: nothing yet, dismissed, or the answer.
struct Outcome {
    bool ended = false;
    std::optional<QVariant> answer;
};

// Both parameters are taken by value because the coroutine outlives the call: its frame keeps the
// task and the record alive across co_await. The answer is stored before ended is set, so whoever
// sees ended may read the answer.
QCoro::Task<> recordInto(QCoro::Task<std::optional<QVariant>> asked, std::shared_ptr<Outcome> out) {
    out->answer = co_await std::move(asked);
    out->ended = true;
}

// Asks and records the outcome; the record outlives a test that fails half-way.
std::shared_ptr<Outcome> ask(PendingQuestion &q, const QString &title, const QString &text,
                             const QStringList &options) {
    auto out = std::make_shared<Outcome>();
    // The returned task is dropped on purpose. A QCoro coroutine runs at once up to its first
    // wait, and letting go of the task does not cancel it; it resumes when the question is
    // answered or dismissed.
    recordInto(q.ask(title, text, options), out);
    return out;
}

} // namespace

// One window serves all the tests. Each asks a PendingQuestion directly, acts on the popup that
// opens, and reads the result from the Outcome, so no store or service takes part.
class OrderDialogsTest : public QObject {
    Q_OBJECT
    QQmlEngine m_engine;
    // Declared after the engine and before the window, so on destruction the window goes first,
    // while the questions it is bound to and its engine still exist.
    PendingQuestion m_payment, m_confirm;
    std::unique_ptr<QQuickWindow> m_window;

    // Called through QQuickWindow, contentItem() is the root of the whole scene, popups included.
    // The search is made anew each time and gives null for an item that is gone, which the tests
    // use as a sign of closing.
    QQuickItem *item(const char *name) {
        return test::findItem(m_window->contentItem(), QLatin1String(name));
    }
    // Waits until a popup has finished opening.
    void waitOpened(const char *popup) {
        QObject *p = m_window->findChild<QObject *>(QLatin1String(popup));
        QVERIFY(p);
        QTRY_VERIFY(p->property("opened").toBool());
    }
    void click(const char *name) { QVERIFY(test::clickItem(m_window.get(), item(name))); }

private Q_SLOTS:
    // A test that fails half-way leaves its question open; dismissing both keeps that popup from
    // covering the next test.
    void cleanup() {
        m_payment.dismiss();
        m_confirm.dismiss();
    }

    void initTestCase() {
        // The engine must be set up before the component is compiled, because the window imports
        // the program's own module.
        test::setUpLikeTheProgram(m_engine);
        QQmlComponent component(&m_engine);
        // The source comes from memory; the URL is only its base address and the name seen in
        // error messages.
        component.setData(kWindow, QUrl(QStringLiteral("file:///ardo-test-window.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QObject *created = component.createWithInitialProperties(
            {{QStringLiteral("payment"), QVariant::fromValue(&m_payment)},
             {QStringLiteral("confirm"), QVariant::fromValue(&m_confirm)}});
        QVERIFY2(created, qPrintable(component.errorString()));
        // The cast gives null if the root is not a window, which the next check catches. From here
        // the test owns the window.
        m_window.reset(qobject_cast<QQuickWindow *>(created));
        QVERIFY(m_window);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get())); // Escape goes to the active window
    }

    void choosingAMethodAnswersItsName_data() {
        QTest::addColumn<int>("choice");
        QTest::newRow("first") << 0;
        QTest::newRow("last") << 1;
    }
    void choosingAMethodAnswersItsName() {
        QFETCH(int, choice);
        const auto out = ask(m_payment, QStringLiteral("Select Payments"), QStringLiteral("[<b>Pro</b>]"),
                             {QStringLiteral("Card"), QStringLiteral("App Store")});
        waitOpened("paymentSheet");
        // Nothing is chosen in advance, so the answer can only come from the click.
        for (const char *name : {"paymentOption0", "paymentOption1"})
            QVERIFY(!item(name)->property("checked").toBool());
        QCOMPARE(item("paymentOption0")->property("text").toString(), QStringLiteral("Card"));
        QCOMPARE(item("paymentPlan")->property("text").toString(), QStringLiteral("[<b>Pro</b>]"));
        // The tags must stay visible as text: the property keeps them either way, and only
        // PlainText stops them from being rendered.
        QCOMPARE(item("paymentPlan")->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(item("paymentTitle")->property("textFormat").toInt(), int(Qt::PlainText));

        click(choice == 0 ? "paymentOption0" : "paymentOption1");
        QTRY_VERIFY(out->ended);
        QVERIFY(out->answer);
        QCOMPARE(out->answer->toString(), choice == 0 ? QStringLiteral("Card") : QStringLiteral("App Store"));
        QVERIFY(!m_payment.isActive());
        // Once closed, the option may be destroyed or merely hidden; both count as gone.
        QTRY_VERIFY(!item("paymentOption0") || !item("paymentOption0")->isVisible());
    }

    // The answer is the button's place in the list of options: Cancel is 0 and Refresh is 1.
    // Cancel is thus a real answer and not a dismissal, unlike Escape.
    void confirmationButtons_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("refresh") << QByteArray("confirmRefresh") << 1;
        QTest::newRow("cancel") << QByteArray("confirmCancel") << 0;
    }
    void confirmationButtons() {
        QFETCH(QByteArray, button);
        QFETCH(int, answer);
        const auto out = ask(m_confirm, QStringLiteral("Confirm"), QStringLiteral("Bill may be delay."),
                             {QStringLiteral("Don't like it [Cancel]"), QStringLiteral("Payed [Refresh]")});
        waitOpened("confirmOrder");
        QCOMPARE(item("confirmRefresh")->property("text").toString(), QStringLiteral("Payed [Refresh]"));
        QCOMPARE(item("confirmCancel")->property("text").toString(),
                 QStringLiteral("Don't like it [Cancel]"));
        click(button.constData());
        QTRY_VERIFY(out->ended);
        QVERIFY(out->answer);
        // The confirmation answers with an index, whereas the payment sheet answers with the
        // option's text.
        QCOMPARE(out->answer->toInt(), answer);
    }

    // Escape closes either popup without an answer, and a later question opens again.
    void escapeDismisses_data() {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("selector") << true;
        QTest::newRow("confirmation") << false;
    }
    void escapeDismisses() {
        QFETCH(bool, sheet);
        PendingQuestion &q = sheet ? m_payment : m_confirm;
        const char *popup = sheet ? "paymentSheet" : "confirmOrder";
        const char *shown = sheet ? "paymentOption0" : "confirmRefresh";
        // The second round asks the same question object again, to show that a dismissal leaves
        // nothing behind that blocks it.
        for (int round = 0; round < 2; ++round) {
            const auto out =
                ask(q, QStringLiteral("t"), QStringLiteral("x"), {QStringLiteral("a"), QStringLiteral("b")});
            waitOpened(popup);
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
            QTRY_VERIFY(out->ended);
            // Ended without a value is how a dismissal differs from any choice.
            QVERIFY(!out->answer);
            QVERIFY(!q.isActive());
            // The popup must be out of sight before the next round, or its old state could pass
            // for the new question's.
            QTRY_VERIFY(!item(shown) || !item(shown)->isVisible());
        }
    }
};

QTEST_MAIN(OrderDialogsTest)
#include "test_order_dialogs.moc"
