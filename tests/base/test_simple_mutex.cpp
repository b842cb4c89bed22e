// SimpleMutex: waiters take the lock in the order they asked for it, one at a time.
#include "base/simple_mutex.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

using namespace ardo;

class SimpleMutexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wakingOrder() {
        SimpleMutex mutex;
        QStringList log;
        int holders = 0, maxHolders = 0;
        // The name is taken by value because it is read again after the timer, when only the
        // coroutine's own copy is sure to exist; mutex, log and the counters are references into
        // the test body.
        auto worker = [&](QString name) -> QCoro::Task<> {
            co_await mutex.acquire();
            ++holders;
            maxHolders = std::max(maxHolders, holders);
            log << name + QStringLiteral("+");
            // Holding the lock across a 5 ms wait returns control to the event loop, so a second
            // holder admitted meanwhile would raise maxHolders to 2.
            QTimer t;
            t.setSingleShot(true);
            t.start(5);
            co_await t;
            log << name + QStringLiteral("-");
            --holders;
            mutex.release();
        };
        auto a = worker(QStringLiteral("a"));
        auto b = worker(QStringLiteral("b"));
        auto c = worker(QStringLiteral("c"));
        // Checked before the event loop runs: the first worker already holds the lock.
        QVERIFY(mutex.isLocked());
        QTRY_COMPARE(log.size(), 6);
        QCOMPARE(log, (QStringList{"a+", "a-", "b+", "b-", "c+", "c-"}));
        QCOMPARE(maxHolders, 1);
        QVERIFY(!mutex.isLocked());
    }

    void releaseWhenFreeIsHarmless() {
        SimpleMutex mutex;
        mutex.release();
        QVERIFY(!mutex.isLocked());
        QCoro::waitFor(mutex.acquire());
        QVERIFY(mutex.isLocked());
        mutex.release();
        QVERIFY(!mutex.isLocked());
    }
};

QTEST_GUILESS_MAIN(SimpleMutexTest)
#include "test_simple_mutex.moc"
