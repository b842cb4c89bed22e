// What a profile card reads: relative ages, the expiry or payment line, the usage row,
// as tables; and the list model serving them with an injected clock.
#include "l10n/app_localizations.h"
#include "profiles/profile_item.h"
#include "ui/profiles/profile_card.h"
#include "ui/profiles/profile_list_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using namespace ardo::display;
using V = AppLocalizations::Variant;

// Lets a TimeAgo travel through the test tables, which keep their values as QVariant. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(ardo::display::TimeAgo)

namespace {
// All spans are in seconds and 64 bits wide, the type of the table columns they are streamed into.
constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400;
// Every age and expiry is counted from this fixed moment, so no result depends on the day the
// tests run.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0));
} // namespace

// The first four tests call pure functions with tables of values; the last goes through the list
// model, where the same texts must follow a clock that the test moves.
class ProfileCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows lie on either side of each limit: 60 seconds, 60 minutes, 24 hours, 30 days and 365
    // days. Counts are whole units rounded down, a month being 30 days and a year 365: 59 days
    // give 1 month, 364 days give 12 months and 729 days give 1 year. A time in the future counts
    // as just now.
    void ages_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<TimeAgo>("age");
        // The column types are checked when a row is filled in, so the helper builds a full
        // TimeAgo from the unit and the count.
        const auto row = [](const char *name, qint64 s, TimeAgo::Unit u, qint64 n) {
            QTest::newRow(name) << s << TimeAgo{u, n};
        };
        row("future", -30, TimeAgo::justNow, 0);
        row("now", 0, TimeAgo::justNow, 0);
        row("59 s", 59, TimeAgo::justNow, 0);
        row("60 s", 60, TimeAgo::minutes, 1);
        row("59 min 59 s", kHour - 1, TimeAgo::minutes, 59);
        row("60 min", kHour, TimeAgo::hours, 1);
        row("23 h 59 min", kDay - kMinute, TimeAgo::hours, 23);
        row("24 h", kDay, TimeAgo::days, 1);
        row("29 days", 29 * kDay + kHour, TimeAgo::days, 29);
        row("30 days", 30 * kDay, TimeAgo::months, 1);
        row("59 days", 59 * kDay, TimeAgo::months, 1);
        row("364 days", 364 * kDay, TimeAgo::months, 12);
        row("365 days", 365 * kDay, TimeAgo::years, 1);
        row("729 days", 729 * kDay, TimeAgo::years, 1);
        row("730 days", 730 * kDay, TimeAgo::years, 2);
    }
    void ages() {
        QFETCH(qint64, seconds);
        QFETCH(TimeAgo, age);
        const TimeAgo got = timeAgo(seconds);
        QCOMPARE(int(got.unit), int(age.unit));
        QCOMPARE(got.count, age.count);
    }

    // The texts are compared letter by letter, spacing included. The count comes from the same
    // rounding as above: 60 days are 2 months and 400 days are 1 year.
    void ageTexts_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("en just now") << int(V::En) << qint64(10) << "Just Now";
        QTest::newRow("en hours run into Ago") << int(V::En) << 3 * kHour << "3 HoursAgo";
        QTest::newRow("en minutes") << int(V::En) << 5 * kMinute << "5 MinutsAgo";
        QTest::newRow("zh hours") << int(V::Zh) << 3 * kHour << "3 小时前";
        QTest::newRow("tw hours") << int(V::ZhTw) << 3 * kHour << "3 小時前";
        QTest::newRow("hk minutes") << int(V::ZhHk) << 5 * kMinute << "5 分鐘前";
        QTest::newRow("hk days") << int(V::ZhHk) << 2 * kDay << "2 日前";
        QTest::newRow("hk months") << int(V::ZhHk) << 60 * kDay << "2 個月前";
        QTest::newRow("zh years") << int(V::Zh) << 400 * kDay << "1 年前";
        QTest::newRow("zh just now") << int(V::Zh) << qint64(0) << "刚刚";
    }
    void ageTexts() {
        QFETCH(int, variant);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // The variant is stored as an int in the table and turned back here. The language goes in
        // as an argument, so these rows do not rely on the current one.
        QCOMPARE(timeAgoText(seconds, AppLocalizations::forVariant(V(variant))), text);
    }

    // The share left is (total - used) / total in percent: 1000 with 250 used gives 75. A total of
    // zero or less gives 0 instead of a division. The last row uses 2^42 and 2^41, far beyond 32
    // bits, and must still give exactly half.
    void remaining_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<double>("percent");
        QTest::newRow("a quarter used") << qint64(1000) << qint64(250) << 75.0;
        QTest::newRow("nothing used") << qint64(1000) << qint64(0) << 100.0;
        QTest::newRow("all used") << qint64(1000) << qint64(1000) << 0.0;
        QTest::newRow("no quota") << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("negative quota") << qint64(-5) << qint64(0) << 0.0;
        QTest::newRow("thirds") << qint64(3) << qint64(1) << 200.0 / 3.0;
        QTest::newRow("terabytes") << (qint64(1) << 42) << (qint64(1) << 41) << 50.0;
    }
    void remaining() {
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(double, percent);
        QCOMPARE(remainingPercent(total, used), percent);
    }

    // Three kinds of card are covered: paid and running, paid and timed out, and unpaid. Each row
    // lists the facts first and then what the card must read.
    void cardRows_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<QDateTime>("expiry"); // invalid: none
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("rightIsError");
        QTest::addColumn<QString>("usage"); // empty: no third row
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("percent");
        // With the fixed clock these are 2027-01-04 and 2026-12-13. The first also crosses the end
        // of the year.
        const QDateTime soon = kNow.addDays(20);
        const QDateTime past = kNow.addDays(-2);
        const QString soonText = soon.toString(QStringLiteral("yyyy-MM-dd"));
        const QString pastText = past.toString(QStringLiteral("yyyy-MM-dd"));
        // Without an expiry the left side reads Long Term. 250 of 1000 used leaves 750, hence a
        // share of 0.75 and 75.00%.
        QTest::newRow("paid, long term")
            << int(V::En) << true << false << qint64(1000) << qint64(250) << QDateTime() << "Long Term"
            << "3 HoursAgo" << false << "250 B / 1000 B" << 0.75 << "75.00%";
        // Sizes count in steps of 1024, so 1 << 30 bytes read 1.00 GB.
        QTest::newRow("paid, dated") << int(V::En) << true << false << qint64(1 << 30) << qint64(0) << soon
                                     << soonText << "3 HoursAgo" << false << "0 B / 1.00 GB" << 1.0
                                     << "100.00%";
        // When timed out, the amount used moves to the left side and the usage row disappears:
        // 1200 / 1024 gives 1.17 KB. The share is 0 although more was used than the total.
        QTest::newRow("paid, quota used up") << int(V::En) << true << true << qint64(1000) << qint64(1200)
                                             << QDateTime() << "1.17 KB / Long Term"
                                             << "Expired" << true << "" << 0.0 << "";
        // Part of the quota is left here, yet the card reads as expired: timedOut decides, not the
        // figures.
        QTest::newRow("paid, past its date")
            << int(V::ZhHk) << true << true << qint64(1000) << qint64(250) << past << "250 B / " + pastText
            << "已失效" << true << "" << 0.0 << "";
        // With no total and no expiry, nothing follows the slash, not even Long Term.
        QTest::newRow("paid, no figures")
            << int(V::En) << true << true << qint64(0) << qint64(0) << QDateTime() << "0 B / "
            << "Expired" << true << "" << 0.0 << "";
        // Payment comes before expiry: although timedOut is set, an unpaid card names the payment
        // method on the left and shows its age on the right, not as an error.
        QTest::newRow("unpaid") << int(V::En) << false << true << qint64(0) << qint64(0) << QDateTime()
                                << "Alipay [Unpaid]"
                                << "3 HoursAgo" << false << "" << 0.0 << "";
        QTest::newRow("unpaid, Hong Kong")
            << int(V::ZhHk) << false << true << qint64(0) << qint64(0) << QDateTime() << "Alipay [未付款]"
            << "3 小時前" << false << "" << 0.0 << "";
    }
    void cardRows() {
        QFETCH(int, variant);
        QFETCH(bool, paid);
        QFETCH(bool, timedOut);
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(QDateTime, expiry);
        ProfileFacts facts;
        facts.paid = paid;
        facts.timedOut = timedOut;
        facts.total = total;
        facts.used = used;
        // An expiry of 0 stands for none; the table says the same with an invalid date.
        facts.expiredDate = expiry.isValid() ? expiry.toSecsSinceEpoch() : 0;
        facts.payment = QStringLiteral("Alipay");
        // Three hours before the fixed now, which is where the 3 HoursAgo of the rows comes from.
        facts.lastUpdate = kNow.addSecs(-3 * kHour);
        const ProfileCardText card = profileCardText(facts, kNow, AppLocalizations::forVariant(V(variant)));
        QTEST(card.left, "left");
        QTEST(card.right, "right");
        QTEST(card.rightIsError, "rightIsError");
        // QTEST fetches its own column by name. The usage text is fetched by hand because it is
        // used twice: an empty one also means that the row must not be shown.
        QFETCH(QString, usage);
        QCOMPARE(card.showUsage, !usage.isEmpty());
        QCOMPARE(card.usage, usage);
        QTEST(card.remainingShare, "share");
        QTEST(card.percent, "percent");
    }

    // The model answers with the injected clock and tells views when time moved on.
    void modelFollowsClock() {
        // The model is given no language here, so the current one has to be set for the English
        // texts below.
        setCurrentLanguage(QStringLiteral("en_US"));
        ProfileFields fields;
        fields.total = 1000;
        fields.used = 250;
        // One day after kNow: not yet reached at the first reading, and passed once the clock
        // moves on two days.
        fields.expiredDate = kNow.addDays(1).toSecsSinceEpoch();
        fields.lastUpdate = kNow;
        ProfileItem profile(QStringLiteral("https://example.invalid/sub"), QStringLiteral("Mine"),
                            ProfileContentType::remote, fields);
        ProfileListModel model;
        QDateTime now = kNow.addSecs(30);
        // The clock captures now by reference, so assigning to that variable later moves the
        // model's time.
        model.setClock([&now] { return now; });
        // The model gets a pointer to the profile. The profile is declared before the model and so
        // outlives it.
        model.update({&profile}, QString());
        const QModelIndex row = model.index(0);
        QCOMPARE(model.data(row, ProfileListModel::CardRightRole).toString(), QStringLiteral("Just Now"));
        QCOMPARE(model.data(row, ProfileListModel::ShowUsageRole).toBool(), true);
        QCOMPARE(model.rowOf(profile.id()), 0);
        QCOMPARE(model.rowOf(QStringLiteral("nobody")), -1);

        // The spy starts after update(), so it counts only what refreshTexts() sends.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        now = kNow.addDays(2);
        model.refreshTexts();
        // A single dataChanged is enough for the views. The row itself stays, so the index taken
        // above is still good for reading.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.data(row, ProfileListModel::CardRightRole).toString(), QStringLiteral("Expired"));
        QCOMPARE(model.data(row, ProfileListModel::IsTimeoutRole).toBool(), true);
        // The expiry turns three roles at once: the right text, the timeout flag and the usage
        // row, which hides although 750 of 1000 are left.
        QCOMPARE(model.data(row, ProfileListModel::ShowUsageRole).toBool(), false);
    }
};

// Needs only a QCoreApplication: no window is opened, so these tests run without a display.
QTEST_GUILESS_MAIN(ProfileCardTest)
#include "test_profile_card.moc"
