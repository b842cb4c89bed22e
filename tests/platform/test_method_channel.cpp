// The method channel: one asynchronous reply per call, whatever the handler does.
#include "platform/method_channel.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>

using namespace ardo;

namespace {

// The handler picks its behaviour from the method name, so that each test can provoke one way of
// replying: once, twice, with an error, late, or not at all. The tests attach it to a named
// channel, call invokeMethod and look at the single ChannelReply the caller gets. The last test
// checks when that reply arrives rather than what it holds.
class ScriptedHandler : public MethodCallHandler {
public:
    std::optional<ReplySink> kept;
    void handle(const QString &method, const QVariant &argument, ReplySink reply) override {
        if (method == QLatin1String("echo")) {
            reply(ChannelReply::success(argument));
        } else if (method == QLatin1String("twice")) {
            reply(ChannelReply::success(1));
            reply(ChannelReply::success(2));
        } else if (method == QLatin1String("fail")) {
            reply(ChannelReply::error(QStringLiteral("E1"), QStringLiteral("went wrong")));
        } else if (method == QLatin1String("later")) {
            // The lambda copies the reply sink, because handle() has returned by the time the
            // timer fires.
            QTimer::singleShot(10, [reply] { reply(ChannelReply::success(QStringLiteral("late"))); });
        } else if (method == QLatin1String("drop")) {
            // dropped without an answer
        } else {
            reply(ChannelReply::notImplemented());
        }
    }
};

} // namespace

class MethodChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replies() {
        ScriptedHandler handler;
        MethodChannel *channel = MethodChannel::named(QStringLiteral("test/replies"));
        channel->setMethodCallHandler(&handler);

        auto echo = QCoro::waitFor(channel->invokeMethod(QStringLiteral("echo"), QVariantMap{{"k", 1}}));
        QVERIFY(echo.isValue());
        QCOMPARE(echo.value.toMap().value("k").toInt(), 1);

        auto twice = QCoro::waitFor(channel->invokeMethod(QStringLiteral("twice")));
        // The handler answered 1 and then 2; the first reply wins and the second changes nothing.
        QCOMPARE(twice.value.toInt(), 1);

        auto fail = QCoro::waitFor(channel->invokeMethod(QStringLiteral("fail")));
        QCOMPARE(fail.kind, ChannelReply::Kind::Error);
        QCOMPARE(fail.errorCode, QStringLiteral("E1"));

        auto later = QCoro::waitFor(channel->invokeMethod(QStringLiteral("later")));
        QCOMPARE(later.value.toString(), QStringLiteral("late"));

        auto dropped = QCoro::waitFor(channel->invokeMethod(QStringLiteral("drop")));
        // A sink let go without an answer still completes the call, so a caller waiting on it does
        // not hang.
        QCOMPARE(dropped.kind, ChannelReply::Kind::NotImplemented);

        auto unknown = QCoro::waitFor(channel->invokeMethod(QStringLiteral("nope")));
        QCOMPARE(unknown.kind, ChannelReply::Kind::NotImplemented);
        // The handler is a local, so it is detached before it goes out of scope.
        channel->setMethodCallHandler(nullptr);
    }

    void noHandlerIsNotImplemented() {
        auto reply = QCoro::waitFor(
            MethodChannel::named(QStringLiteral("test/none"))->invokeMethod(QStringLiteral("x")));
        QCOMPARE(reply.kind, ChannelReply::Kind::NotImplemented);
    }

    void replyIsAsynchronous() {
        ScriptedHandler handler;
        MethodChannel *channel = MethodChannel::named(QStringLiteral("test/async"));
        channel->setMethodCallHandler(&handler);
        bool done = false;
        // A named lambda: a coroutine lambda's captures live in the lambda object.
        auto body = [&]() -> QCoro::Task<> {
            co_await channel->invokeMethod(QStringLiteral("echo"), 5);
            done = true;
        };
        // A QCoro task starts running at once, up to its first suspension. Had the reply come
        // inside invokeMethod, done would already be true on the next line.
        auto task = body();
        QVERIFY(!done); // not inside the call
        // QTRY_VERIFY runs the event loop while it waits, which lets the reply arrive.
        QTRY_VERIFY(done);
        channel->setMethodCallHandler(nullptr);
    }
};

QTEST_GUILESS_MAIN(MethodChannelTest)
#include "test_method_channel.moc"
