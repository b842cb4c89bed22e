// The launcher's activation token handed over by a second launch: only a plausible
// token crosses, and the arguments themselves pass unchanged.
#include "platform/activation_token.h"

#include "support/scoped_env.h"

#include <QTest>

using namespace ardo;

// Each row's value is put in XDG_ACTIVATION_TOKEN, withLaunchToken builds the arguments to send,
// and tokenIn reads the token back from them, so both ends of the hand-over are checked together.
// An unacceptable value must end as an empty token, with no extra argument sent. The last test
// skips the environment and gives tokenIn hand-made arguments.
class ActivationTokenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handOver_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("received");
        QTest::newRow("sway's form") << QByteArray("b2f3e1a0-2c4d-4e5f-8a9b-0c1d2e3f4a5b")
                                     << "b2f3e1a0-2c4d-4e5f-8a9b-0c1d2e3f4a5b";
        QTest::newRow("KDE's form") << QByteArray("kwin-42") << "kwin-42";
        QTest::newRow("none") << QByteArray() << "";
        QTest::newRow("a space") << QByteArray("a b") << "";
        QTest::newRow("a new line") << QByteArray("a\nb") << "";
        QTest::newRow("not ASCII") << QByteArray("t\xc3\xa9") << "";
        // The length limit is inclusive: 256 characters pass whole, and 257 are refused rather
        // than cut down to 256.
        QTest::newRow("longest") << QByteArray(256, 'x') << QString(256, QLatin1Char('x'));
        QTest::newRow("too long") << QByteArray(257, 'x') << "";
    }

    void handOver() {
        QFETCH(QByteArray, variable);
        QFETCH(QString, received);
        const test::ScopedEnv token("XDG_ACTIVATION_TOKEN", variable);
        const QStringList links{QStringLiteral("clash://install-config?url=http%3A%2F%2F127.0.0.1%2Fs")};
        const QStringList sent = activation::withLaunchToken(links);
        QCOMPARE(sent.mid(0, 1), links);
        // The token travels as one extra argument after the link, so one link gives two entries,
        // or one when the token was refused.
        QCOMPARE(sent.size(), received.isEmpty() ? 1 : 2);
        QCOMPARE(activation::tokenIn(sent), received);
    }

    // A running program of another version may receive a malformed token argument.
    void malformedArgumentIsNoToken() {
        QCOMPARE(activation::tokenIn({QStringLiteral("--activation-token=")}), QString());
        QCOMPARE(activation::tokenIn({QStringLiteral("--activation-token=a b")}), QString());
        // Sharing the prefix is not enough: here an x stands where the equals sign belongs.
        QCOMPARE(activation::tokenIn({QStringLiteral("--activation-tokenx")}), QString());
    }
};

QTEST_GUILESS_MAIN(ActivationTokenTest)
#include "test_activation_token.moc"
