// The control-API secret: in the Secret Service when one answers, otherwise in a
// file only the user can read. Run twice by CTest: with the test session's real
// gnome-keyring, and with no session bus at all.
#include "support/temp_state.h"

#include "platform/secret_store.h"

#include <QCoroTask>
#include <QFile>
#include <QTest>

using namespace ardo;

class SecretStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip() {
        const bool expectService = qEnvironmentVariable("ARDO_EXPECT_SECRET_SERVICE") == QLatin1String("1");
        test::TempState state;
        QVERIFY(QCoro::waitFor(SecretStore::write(QStringLiteral("first-secret"))));
        QCOMPARE(QCoro::waitFor(SecretStore::read()), std::optional<QString>(QStringLiteral("first-secret")));
        QVERIFY(QCoro::waitFor(SecretStore::write(QStringLiteral("second-secret"))));
        QCOMPARE(QCoro::waitFor(SecretStore::read()),
                 std::optional<QString>(QStringLiteral("second-secret")));

        const QString fallback = SecretStore::fallbackFile();
        if (expectService) {
            QVERIFY2(!QFile::exists(fallback), "with a Secret Service no copy may stay in a file");
        } else {
            QVERIFY(QFile::exists(fallback));
            const auto perms = QFile::permissions(fallback);
            QVERIFY(perms & QFileDevice::ReadOwner);
            QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                               QFileDevice::WriteOther)));
        }
    }
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "test_secret_store.moc"
