// The profile record's plan and quota predicates: when a plan is free or custom, and
// when a profile counts as expired or used up.
#include "profiles/profile_item.h"

#include <QTest>

using namespace ardo;

// Both tables build a ProfileItem from a ProfileFields record and question it directly. Nothing is
// downloaded, and the current time is passed in.
class ProfilePredicatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void planKinds_data() {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("custom");
        // What decides is the text after the last dot, compared as text: exactly "0" is free and
        // exactly "-1" is custom. "00" is therefore neither, and "vendor.0." ends in an empty
        // segment. A plan without dots is a single segment.
        QTest::newRow("no plan") << "" << false << false;
        QTest::newRow("free") << "vendor.monthly.0" << true << false;
        QTest::newRow("custom") << "vendor.monthly.-1" << false << true;
        QTest::newRow("paid") << "vendor.monthly.5" << false << false;
        QTest::newRow("one segment free") << "0" << true << false;
        QTest::newRow("zero not last") << "vendor.0.5" << false << false;
        QTest::newRow("padded zero") << "vendor.00" << false << false;
        QTest::newRow("trailing dot") << "vendor.0." << false << false;
    }
    void planKinds() {
        QFETCH(QString, plan);
        QFETCH(bool, free);
        QFETCH(bool, custom);
        ProfileFields f;
        f.pladID = plan;
        // Set in every row, so the id check shows that it is the free plan that selects the user's
        // name. The other plans get an id of 32 characters in spite of having a user.
        f.userID = QStringLiteral("user-7");
        const ProfileItem profile(QStringLiteral("http://h.invalid/s"), QStringLiteral("P"),
                                  ProfileContentType::remote, std::move(f));
        QCOMPARE(profile.isFree(), free);
        QCOMPARE(profile.isCustom(), custom);
        // A free plan's profile is named after its user, so buying it again replaces it.
        if (free)
            QCOMPARE(profile.id(), QStringLiteral("user-7"));
        else
            QCOMPARE(profile.id().size(), 32);
    }

    void timeout_data() {
        QTest::addColumn<bool>("dated");
        QTest::addColumn<qint64>("expiresIn"); // seconds from now
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("timedOut");
        // A profile is timed out when its date has passed or when used has reached total; one of
        // the two is enough. Equality counts as used up, so a profile with no figures at all, 0 of
        // 0, is timed out too.
        QTest::newRow("no date, quota left") << false << 0LL << 5LL << 10LL << false;
        QTest::newRow("no date, quota used up") << false << 0LL << 10LL << 10LL << true;
        QTest::newRow("no date, over quota") << false << 0LL << 11LL << 10LL << true;
        QTest::newRow("no figures at all") << false << 0LL << 0LL << 0LL << true;
        QTest::newRow("expired a second ago") << true << -1LL << 5LL << 10LL << true;
        QTest::newRow("expired a day ago") << true << -86400LL << 5LL << 10LL << true;
        // The moment of expiry itself still counts as valid; one second later, as in the row for
        // -1, it does not.
        QTest::newRow("expires this second") << true << 0LL << 5LL << 10LL << false;
        QTest::newRow("expires later") << true << 3600LL << 5LL << 10LL << false;
        QTest::newRow("later but used up") << true << 3600LL << 10LL << 10LL << true;
    }
    void timeout() {
        QFETCH(bool, dated);
        QFETCH(qint64, expiresIn);
        QFETCH(qint64, used);
        QFETCH(qint64, total);
        QFETCH(bool, timedOut);
        // A fixed instant makes the rows at -1 and 0 seconds exact, which the real clock could not
        // guarantee.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        ProfileFields f;
        f.used = used;
        f.total = total;
        // Zero is the stored form of "no date", so undated rows ignore expiresIn.
        f.expiredDate = dated ? now.toSecsSinceEpoch() + expiresIn : 0;
        const ProfileItem profile(QStringLiteral("c"), QStringLiteral("P"), ProfileContentType::remote,
                                  std::move(f));
        QCOMPARE(profile.isTimeout(now), timedOut);
    }
};

QTEST_GUILESS_MAIN(ProfilePredicatesTest)
#include "test_profile_predicates.moc"
