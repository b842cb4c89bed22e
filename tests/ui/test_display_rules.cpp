// The rules behind what the pages show, as tables.
#include "ui/dashboard/speed_history.h"
#include "ui/format/display_rules.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <algorithm>

using namespace ardo;
using namespace ardo::display;

// Checks the functions that turn raw values into displayed text, colours and layout, and the
// SpeedHistory object that turns running totals into speeds. Table tests come in pairs: Qt Test
// runs the slot ending in _data first to build the rows, then the slot of the base name once per
// row, where QFETCH reads each column by name and type, so both slots must change together. Enum
// values travel through the tables as int. The tests share no fields and don't depend on their
// order.
class DisplayRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void elapsedTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("a minute less one") << qint64(59) << "00:00:59";
        QTest::newRow("hour, minute, second") << qint64(3725) << "01:02:05";
        QTest::newRow("99 hours") << qint64(99 * 3600 + 59 * 60 + 59) << "99:59:59";
        QTest::newRow("100 hours wrap") << qint64(100 * 3600) << "00:00:00";
        QTest::newRow("negative reads as zero") << qint64(-5) << "00:00:00";
    }
    void elapsedTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatTime(seconds), text);
    }

    void byteCounts_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("512") << qint64(512) << "512 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1 KB") << qint64(1024) << "1.00 KB";
        QTest::newRow("1.5 KB") << qint64(1536) << "1.50 KB";
        QTest::newRow("rounds to nearest hundredth") << qint64(1029) << "1.00 KB";
        QTest::newRow("rounds up") << qint64(1030) << "1.01 KB";
        // The unit is picked from the exact byte count before rounding. 1048575 is under 1048576,
        // so it stays in KB although 1023.999 prints as 1024.00; the row just below 1 PB does the
        // same in TB.
        QTest::newRow("just below 1 MB") << qint64(1048575) << "1024.00 KB";
        QTest::newRow("1 MB") << qint64(1048576) << "1.00 MB";
        QTest::newRow("1 GB") << (qint64(1) << 30) << "1.00 GB";
        QTest::newRow("1 TB") << (qint64(1) << 40) << "1.00 TB";
        QTest::newRow("just below 1 PB") << ((qint64(1) << 50) - 1) << "1024.00 TB";
        QTest::newRow("1 PB") << (qint64(1) << 50) << "1.00 PB";
        // PB is the largest unit, so bigger counts keep growing in it: 3 * 2^60 / 2^50 = 3072.
        QTest::newRow("3 EB in PB") << (qint64(3) << 60) << "3072.00 PB";
    }
    void byteCounts() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes), text);
    }

    void latency_data() {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QString>("name");
        const int slow = int(DelayClass::slow), fair = int(DelayClass::fair), fast = int(DelayClass::fast),
                  none = int(DelayClass::none);
        // Integer halving would turn -1 into 0, so -1 has to be handled apart from it; otherwise
        // an unmeasured node would read like the zero row.
        QTest::newRow("unmeasured") << -1 << "-1" << none << "-1";
        QTest::newRow("no value from a group test") << -2 << "-1" << none << "-1";
        QTest::newRow("zero") << 0 << "0" << none << "0";
        // The shown number is half the delay, cut to an integer, but the suffix and the colour go
        // by the delay itself: 1 shows 0 yet is fast and gets "ms", unlike 0.
        QTest::newRow("1 halves to 0") << 1 << "0" << fast << "0 ms";
        QTest::newRow("200") << 200 << "100" << fast << "100 ms";
        // 200 and 201 both show 100 but differ in colour, since the class is chosen before
        // halving. Upper bounds are inclusive: fast to 200, fair to 400.
        QTest::newRow("201") << 201 << "100" << fair << "100 ms";
        QTest::newRow("300") << 300 << "150" << fair << "150 ms";
        QTest::newRow("400") << 400 << "200" << fair << "200 ms";
        QTest::newRow("401") << 401 << "200" << slow << "200 ms";
        QTest::newRow("-3 cut toward zero") << -3 << "-1" << none << "-1";
    }
    void latency() {
        QFETCH(int, delay);
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(int, colour);
        QCOMPARE(delayText(delay), text);
        QCOMPARE(delayName(delay), name);
        QCOMPARE(int(delayClass(delay)), colour);
    }

    void nodeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("titleMuted");
        QTest::addColumn<QString>("remote");
        QTest::newRow("plain node") << "HK 01"
                                    << "Shadowsocks"
                                    << ""
                                    << "HK 01"
                                    << "Shadowsocks" << false << "HK 01";
        QTest::newRow("group using none") << "autoSelect"
                                          << "URLTest"
                                          << ""
                                          << "Auto"
                                          << "URLTest" << true << "Auto";
        QTest::newRow("group using a member") << "autoSelect"
                                              << "URLTest"
                                              << "B"
                                              << "B"
                                              << "Auto" << true << "Auto (B)";
        // The swap of title and member goes by the name autoSelect, not by having a member. This
        // group keeps its own name and type, and its member appears just in the remote text.
        QTest::newRow("a selector with a current member") << "proxy"
                                                          << "Selector"
                                                          << "HK 01"
                                                          << "proxy"
                                                          << "Selector" << false << "proxy (HK 01)";
        QTest::newRow("name that only looks like the group") << "autoselect"
                                                             << "VMess"
                                                             << ""
                                                             << "autoselect"
                                                             << "VMess" << false << "autoselect";
    }
    void nodeNames() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, now);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, titleMuted);
        QFETCH(QString, remote);
        const auto shown = nodeDisplay(name, type, now, QStringLiteral("Auto"));
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.detail, detail);
        QCOMPARE(shown.titleMuted, titleMuted);
        // Exactly one of the two lines is muted in each row, so this value follows from titleMuted
        // and needs no column.
        QCOMPARE(shown.detailMuted, !titleMuted);
        QCOMPARE(remoteNodeText(name, now, QStringLiteral("Auto")), remote);
    }

    void versionRow_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offered");
        QTest::newRow("same") << "1.0.0"
                              << "1.0.0" << false;
        QTest::newRow("newer") << "1.0.1"
                               << "1.0.0 -> 1.0.1" << true;
        QTest::newRow("not announced") << ""
                                       << "1.0.0 -> " << true;
    }
    void versionRow() {
        QFETCH(QString, current);
        QFETCH(QString, text);
        QFETCH(bool, offered);
        QCOMPARE(versionText(QStringLiteral("1.0.0"), current), text);
        QCOMPARE(updateOffered(QStringLiteral("1.0.0"), current), offered);
    }

    void widthClasses_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("layout");
        const int bar = int(NavLayout::bottomBar), collapsed = int(NavLayout::collapsedRail),
                  extended = int(NavLayout::extendedRail);
        // NaN compares false with every number, so this row makes sure that such a width ends in
        // the narrowest class and doesn't fall through to the widest.
        QTest::newRow("not a number") << qQNaN() << 2 << bar;
        QTest::newRow("0") << 0.0 << 2 << bar;
        QTest::newRow("575") << 575.0 << 2 << bar;
        QTest::newRow("576") << 576.0 << 3 << bar;
        QTest::newRow("767") << 767.0 << 3 << bar;
        QTest::newRow("768") << 768.0 << 4 << bar;
        QTest::newRow("991") << 991.0 << 4 << bar;
        QTest::newRow("992") << 992.0 << 5 << bar;
        // Navigation steps leave their bound out: 1000 is still the bottom bar and 1001 the
        // collapsed rail. Column steps include theirs, so 992 already has 5 columns. The two sets
        // of steps are independent.
        QTest::newRow("1000") << 1000.0 << 5 << bar;
        QTest::newRow("1001") << 1001.0 << 5 << collapsed;
        QTest::newRow("1199") << 1199.0 << 5 << collapsed;
        QTest::newRow("1200") << 1200.0 << 6 << collapsed;
        QTest::newRow("1500") << 1500.0 << 6 << collapsed;
        QTest::newRow("1501") << 1501.0 << 6 << extended;
    }
    void widthClasses() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, layout);
        // The Nodes page's columns are a BreakPoint of (2, 3, 4, 5, 6).
        QCOMPARE((BreakPoint<int>{{2, 3, 4, 5, 6}}.select(width)), columns);
        QCOMPARE(int(navLayout(width)), layout);
    }

    void navigationMotion() {
        // Bar fully in at 0, rail fully in at 1; never both growing at once.
        const auto at = [](double p) { return navMotion(p); };
        QCOMPARE(at(0).barSize, 1.0);
        QCOMPARE(at(0).railSize, 0.0);
        QCOMPARE(at(1).railSize, 1.0);
        QCOMPARE(at(1).railSlide, 1.0);
        QCOMPARE(at(1).barSize, 0.0);
        QCOMPARE(at(0.5).barSize, 0.0);
        QCOMPARE(at(0.5).railSize, 0.0);
        // Adding 0.05 repeatedly is inexact, so the loop may miss 0.5 and 1 by a hair; the checks
        // above pin those points.
        for (double p = 0; p <= 1.0; p += 0.05) {
            const auto m = at(p);
            QVERIFY(m.railSize == 0.0 || m.barSize == 0.0);
            QVERIFY(m.railSlide <= m.railSize + 1e-9); // the slide ends after the growth
        }
        // List equality includes order: the flag appends two entries and leaves the first three in
        // place. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(destinations(false),
                 (QList<ScreenId>{ScreenId::dashboard, ScreenId::profiles, ScreenId::settings}));
        QCOMPARE(destinations(true),
                 (QList<ScreenId>{ScreenId::dashboard, ScreenId::profiles, ScreenId::settings,
                                  ScreenId::nodes, ScreenId::connections}));
    }

    void trayStatus() {
        QCOMPARE(trayToolTip(false, "Ardo-VPN", "Stopped", ""), QStringLiteral("Ardo-VPN: Stopped"));
        QCOMPARE(trayToolTip(true, "Ardo-VPN", "Connected", "HK 01"),
                 QStringLiteral("Ardo-VPN: Connected\nHK 01"));
        QCOMPARE(trayToolTip(true, "Ardo-VPN", "Connected", ""), QStringLiteral("Ardo-VPN: Connected"));
        // Node names that look like markup stay plain text where the tray guesses.
        for (const char *name :
             {"<b>HK</b>", "<img src=\"file:///etc/hostname\">", "&lt;b&gt;HK", "<qt>HK"}) {
            // Qt::mightBeRichText looks for a tag only before the first line break, so a name on
            // the second line leaves the tooltip plain. The endsWith check makes sure that the
            // name isn't escaped or altered to get there.
            const QString tip = trayToolTip(true, "Ardo-VPN", "Connected", QString::fromLatin1(name));
            QVERIFY2(!Qt::mightBeRichText(tip), name);
            QVERIFY(tip.endsWith(QLatin1String(name)));
        }
    }

    void speedFromTotals() {
        SpeedHistory history(nullptr);
        std::int64_t nowMs = 1000;
        // Each call of this clock moves time on by a second, so the expected speeds hold only if
        // addTotals reads it once per call; a second read would stretch the interval and halve
        // them.
        history.setClock([&nowMs] { return nowMs += 1000; }); // a reading every second
        QSignalSpy changed(&history, &SpeedHistory::samplesChanged);
        history.addTotals(1000, 5000); // the base: no sample yet
        QCOMPARE(history.upload().size(), 0);
        history.addTotals(3000, 5000);
        history.addTotals(3500, 9000);
        // Differences to the previous totals over one second: 3000 - 1000 = 2000, then 3500 - 3000
        // = 500. Downloads give 0 and 9000 - 5000 = 4000, and the peak covers both directions.
        QCOMPARE(history.upload(), (QList<qreal>{2000, 500}));
        QCOMPARE(history.download(), (QList<qreal>{0, 4000}));
        QCOMPARE(history.peak(), 4000.0);
        // A new core starts its totals again: that second counts as no traffic.
        history.addTotals(100, 100);
        // 100 is below the previous 3500, and the drop must not show as a negative speed. The
        // reading still becomes the new base, which the loop below relies on for its steps of 10.
        QCOMPARE(history.upload().last(), 0.0);
        for (int i = 0; i < 100; ++i)
            history.addTotals(100 + 10 * (i + 1), 100);
        // 103 samples have been added by now, 3 before the loop and 100 in it, so this checks that
        // the history stops growing at kSeconds.
        QCOMPARE(history.upload().size(), SpeedHistory::kSeconds);
        QCOMPARE(history.upload().last(), 10.0);
        history.reset();
        QCOMPARE(history.upload().size(), 0);
        history.addTotals(50, 50);
        QCOMPARE(history.upload().size(), 0); // a base again
        QVERIFY(changed.count() > 0);
    }

    // Speeds are bytes over the time between readings; a pause in polling (the window
    // was in the background) starts a new baseline instead of drawing one spike.
    void speedOverTheTimeBetweenReadings_data() {
        QTest::addColumn<QList<qint64>>("atMs");
        QTest::addColumn<QList<qint64>>("uploadTotals");
        QTest::addColumn<QList<qreal>>("expected");
        QTest::newRow("every second")
            << QList<qint64>{0, 1000, 2000} << QList<qint64>{0, 100, 300} << QList<qreal>{100, 200};
        QTest::newRow("half a second") << QList<qint64>{0, 500} << QList<qint64>{0, 100} << QList<qreal>{200};
        QTest::newRow("late tick") << QList<qint64>{0, 2000} << QList<qint64>{0, 1000} << QList<qreal>{500};
        // The 600000 bytes of the 60 second gap give no sample. The reading at 61000 becomes the
        // base, and the next one gives 600200 - 600100 = 100.
        QTest::newRow("pause restarts the base")
            << QList<qint64>{0, 1000, 61000, 62000} << QList<qint64>{0, 100, 600100, 600200}
            << QList<qreal>{100, 100};
        // No time passes between the first two readings, so there is no speed to compute. The
        // first total stays the base: 100 - 0 over one second is 100, while a base of 50 would
        // give 50.
        QTest::newRow("same millisecond keeps the base")
            << QList<qint64>{0, 0, 1000} << QList<qint64>{0, 50, 100} << QList<qreal>{100};
    }
    void speedOverTheTimeBetweenReadings() {
        QFETCH(QList<qint64>, atMs);
        QFETCH(QList<qint64>, uploadTotals);
        QFETCH(QList<qreal>, expected);
        SpeedHistory history(nullptr);
        std::int64_t nowMs = 0;
        history.setClock([&nowMs] { return nowMs; });
        for (qsizetype i = 0; i < atMs.size(); ++i) {
            // The clock must be set before addTotals reads it. The shift of 5000 doesn't alter the
            // speeds, as they depend on differences between readings.
            nowMs = 5000 + atMs[i];
            history.addTotals(uploadTotals[i], 0);
        }
        QCOMPARE(history.upload(), expected);
        // Downloads stay at 0, so the peak is the largest upload speed. Each row needs at least
        // one expected value, because max_element on an empty list returns end, which can't be
        // dereferenced.
        QCOMPARE(history.peak(), *std::max_element(expected.begin(), expected.end()));
    }
};

QTEST_GUILESS_MAIN(DisplayRulesTest)
#include "test_display_rules.moc"
