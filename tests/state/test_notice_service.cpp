// Notices: kinds, closing rules, and that a new notice replaces the old one.
#include "state/notice_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace ardo;

// Notices are raised through showSnack or showError and read back from the one NoticeService
// instance of the process. The tests check how the two flags map to kind, closing button and
// closing time, that a plain notice disappears by itself, and that an action does not pass to the
// next notice. As the instance is shared, a notice lasts until it is dismissed, replaced or timed
// out.
class NoticeServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data() {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<bool>("isWarnning");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("closable");
        QTest::addColumn<int>("autoCloseMs");
        // Only a plain notice has a closing time, and it cannot be closed by hand. For the other
        // kinds, 0 means that the notice stays until closed.
        QTest::newRow("plain") << false << false << int(NoticeService::Kind::Plain) << false << 3000;
        QTest::newRow("warning") << false << true << int(NoticeService::Kind::Warning) << true << 0;
        QTest::newRow("error") << true << false << int(NoticeService::Kind::Error) << true << 0;
        QTest::newRow("error wins") << true << true << int(NoticeService::Kind::Error) << true << 0;
    }
    void kinds() {
        QFETCH(bool, isError);
        QFETCH(bool, isWarnning);
        QFETCH(int, kind);
        QFETCH(bool, closable);
        QFETCH(int, autoCloseMs);
        auto *notices = NoticeService::instance();
        showSnack(QStringLiteral("x"), isError, isWarnning);
        QCOMPARE(int(notices->kind()), kind);
        QCOMPARE(notices->isClosable(), closable);
        QCOMPARE(notices->autoCloseMs(), autoCloseMs);
        QVERIFY(notices->isVisible());
        notices->dismiss();
    }

    void plainNoticeClosesItselfAndIsReplaced() {
        auto *notices = NoticeService::instance();
        showSnack(QStringLiteral("first"), true);
        showSnack(QStringLiteral("second"));
        QCOMPARE(notices->text(), QStringLiteral("second"));
        // Created after both notices are shown, so the first signal it can catch is the closing of
        // the second one.
        QSignalSpy spy(notices, &NoticeService::noticeChanged);
        QVERIFY(spy.wait(5000));
        QVERIFY(!notices->isVisible());

        showSnack(QStringLiteral("stays"), false, true);
        // 3500 ms is longer than the 3000 ms of a plain notice, so a closing time left over from
        // "second" would be noticed here.
        QVERIFY(!spy.wait(3500)); // warning notices have no closing time
        QVERIFY(notices->isVisible());
    }

    // An action belongs to its notice: an error with one stays until closed, and the
    // next notice, of any kind, comes without it.
    void actionGoesWithItsNotice() {
        auto *notices = NoticeService::instance();
        notices->showError(QStringLiteral("core failed"), NoticeService::Action::ShowCoreLog);
        QCOMPARE(notices->kind(), NoticeService::Kind::Error);
        QCOMPARE(notices->action(), NoticeService::Action::ShowCoreLog);
        QCOMPARE(notices->autoCloseMs(), 0);
        showSnack(QStringLiteral("next"), true);
        QCOMPARE(notices->action(), NoticeService::Action::None);
        notices->showError(QStringLiteral("core failed"), NoticeService::Action::ShowCoreLog);
        showSnack(QStringLiteral("plain"));
        QCOMPARE(notices->action(), NoticeService::Action::None);
        notices->dismiss();
    }
};

// No window is needed, but the closing time does need an event loop, which the core application
// provides.
QTEST_GUILESS_MAIN(NoticeServiceTest)
#include "test_notice_service.moc"
