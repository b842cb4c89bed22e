// The library's runner backends: what PlatformChannel makes of the host's replies,
// the same operations against the real host handler, and the helper-process
// functions against a local helper stand-in.
#include "core/runner/helper_process.h"
#include "core/runner/platform_channel.h"
#include "l10n/app_localizations.h"
#include "linux/native_channel_handler.h"
#include "platform/app_paths.h"
#include "support/await_task.h"
#include "support/local_server.h"
#include "support/scoped_env.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"

#include <QCoroTask>
#include <QTest>
#include <QUrlQuery>

#include <functional>

using namespace ardo;

namespace {

// Answers every call with one prepared reply and records what it was asked.
class ScriptedHost : public MethodCallHandler {
public:
    ChannelReply answer;
    QString method;
    QVariant argument;
    // Notes the request before replying, and replies within the call itself, so the test can read
    // both fields once the operation has ended.
    void handle(const QString &m, const QVariant &a, ReplySink reply) override {
        method = m;
        argument = a;
        reply(answer);
    }
};

using Operation = std::function<QCoro::Task<QString>(PlatformChannel &)>;

// Maps a row's name to a call on the channel. Operations without a result return an empty string,
// so that they all fit one type. The lambdas capture nothing, so the coroutines don't depend on a
// closure staying alive.
Operation operation(const QString &name) {
    if (name == QLatin1String("startCore"))
        return [](PlatformChannel &c) -> QCoro::Task<QString> {
            co_await c.startCore(QStringLiteral("{\"log\":{}}"));
            co_return QString();
        };
    if (name == QLatin1String("stopCore"))
        return [](PlatformChannel &c) -> QCoro::Task<QString> {
            co_await c.stopCore();
            co_return QString();
        };
    if (name == QLatin1String("installProfile"))
        return [](PlatformChannel &c) -> QCoro::Task<QString> {
            co_await c.installProfile();
            co_return QString();
        };
    if (name == QLatin1String("checkInstall"))
        return [](PlatformChannel &c) -> QCoro::Task<QString> {
            // Uses words other than the host's "true" and "false", so a row shows that the reply
            // was interpreted and not passed through.
            co_return (co_await c.checkInstall()) ? QStringLiteral("yes") : QStringLiteral("no");
        };
    // A name not matched above ends here, so a mistyped row would run getShareDir; the check of
    // the recorded method then exposes it.
    return [](PlatformChannel &c) -> QCoro::Task<QString> { co_return co_await c.getShareDir(); };
}

// "ok:<result>" or "throws:<message>".
QString outcome(PlatformChannel &channel, const QString &name) {
    // The operation and its task are temporaries that live to the end of this statement, which
    // covers the whole wait.
    const auto result = test::waitOutcome(operation(name)(channel));
    return result.value ? QStringLiteral("ok:") + *result.value : QStringLiteral("throws:") + result.error;
}

} // namespace

class RunnerBackendsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void platformChannelReplies_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected"); // "*" ends a prefix
        const int value = int(ChannelReply::Kind::Value);
        const int error = int(ChannelReply::Kind::Error);
        const int none = int(ChannelReply::Kind::NotImplemented);
        // Taken from the localizations and not spelled out, so the rows hold in whichever language
        // is active.
        const QString consent = QStringLiteral("throws:") + appLocalizations().vpnAccessRequired();

        QTest::newRow("start accepted") << "startCore" << value << QVariant("true") << "ok:";
        QTest::newRow("start needs vpn") << "startCore" << value << QVariant("need vpn") << consent;
        // The message is the general localized text, a line break, then the host's reply
        // unchanged.
        QTest::newRow("start refused by core")
            << "startCore" << value << QVariant("Failed to load profile: decode config: x")
            << QStringLiteral("throws:") + appLocalizations().failedToStartCore() +
                   QStringLiteral("\nFailed to load profile: decode config: x");
        // The tag trueNode contains "true": a search for that word inside the reply would take
        // this refusal for a success.
        QTest::newRow("start refused, reason quotes a tag with true")
            << "startCore" << value << QVariant("Failed to load profile: outbound trueNode: bad uuid")
            << QStringLiteral("throws:") + appLocalizations().failedToStartCore() +
                   QStringLiteral("\nFailed to load profile: outbound trueNode: bad uuid");
        // Acceptance needs the exact text "true". A reply that is neither that nor a described
        // failure ends like "need vpn".
        QTest::newRow("start, other reply containing true")
            << "startCore" << value << QVariant("untrue") << consent;
        QTest::newRow("start error reply")
            << "startCore" << error << QVariant() << "throws:INVALID_ARGUMENTS*";
        // The prepared reply still carries the code INVALID_ARGUMENTS, so NOT_IMPLEMENTED must
        // come from the reply's kind.
        QTest::newRow("start not implemented")
            << "startCore" << none << QVariant() << "throws:NOT_IMPLEMENTED*";
        // A number is refused as a malformed reply and not converted to text.
        QTest::newRow("start number reply") << "startCore" << value << QVariant(1) << "throws:BAD_REPLY*";
        QTest::newRow("installed") << "checkInstall" << value << QVariant("true") << "ok:yes";
        QTest::newRow("not installed") << "checkInstall" << value << QVariant("false") << "ok:no";
        QTest::newRow("install check error") << "checkInstall" << error << QVariant() << "throws:*";
        QTest::newRow("share dir") << "getShareDir" << value << QVariant("/x/group") << "ok:/x/group";
        QTest::newRow("no share dir") << "getShareDir" << error << QVariant() << "throws:INVALID_ARGUMENTS*";
        // With no profile there is nothing to stop, so this reply counts as success.
        QTest::newRow("stop, nothing installed")
            << "stopCore" << value << QVariant("No profile found") << "ok:";
        // The host's reason is passed on as it is, without the general text that a refused start
        // gets.
        QTest::newRow("stop refused")
            << "stopCore" << value << QVariant("Failed to stop: the core did not end")
            << "throws:Failed to stop: the core did not end";
        QTest::newRow("stop error reply") << "stopCore" << error << QVariant() << "throws:*";
        QTest::newRow("install, reply ignored") << "installProfile" << value << QVariant("false") << "ok:";
    }

    void platformChannelReplies() {
        QFETCH(QString, op);
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        ScriptedHost host;
        host.answer.kind = ChannelReply::Kind(kind);
        host.answer.value = value;
        host.answer.errorCode = QStringLiteral("INVALID_ARGUMENTS");
        // A channel with a name of its own keeps the scripted host away from the native channel,
        // which another test uses with the real handler.
        MethodChannel *channel = MethodChannel::named(QStringLiteral("test/runner"));
        channel->setMethodCallHandler(&host);
        PlatformChannel platform(channel);

        const QString result = outcome(platform, op);
        // The host is a local object, so its pointer must leave the channel before a failing check
        // below can return from the test.
        channel->setMethodCallHandler(nullptr);
        if (expected.endsWith(QLatin1Char('*')))
            QVERIFY2(result.startsWith(expected.chopped(1)), qPrintable(result));
        else
            QCOMPARE(result, expected);
        QCOMPARE(host.method, op);
        // What goes over the channel: the text in a map, an empty map, or nothing.
        if (op == QLatin1String("startCore"))
            QCOMPARE(host.argument.toMap().value(QStringLiteral("config")).toString(),
                     QStringLiteral("{\"log\":{}}"));
        else if (op == QLatin1String("getShareDir"))
            QCOMPARE(host.argument.typeId(), int(QMetaType::QVariantMap));
        else
            QVERIFY(!host.argument.isValid());
    }

    // The order matters: the start must fail while no profile exists, and the later checks need
    // the profile installed in between.
    void againstTheRealHost() {
        test::TempState state;
        host::NativeChannelHandler::registerWith(MethodChannel::native());
        // Built without a channel, so it has to reach the native one, where the real handler was
        // just registered.
        PlatformChannel platform;
        QCOMPARE(QCoro::waitFor(platform.checkInstall()), false);
        QCOMPARE(outcome(platform, QStringLiteral("startCore")),
                 QStringLiteral("throws:") + appLocalizations().vpnAccessRequired());
        QCoro::waitFor(platform.installProfile());
        QCOMPARE(QCoro::waitFor(platform.checkInstall()), true);
        QCOMPARE(QCoro::waitFor(platform.getShareDir()), paths::groupDir());
        // Nothing is running by now, and stopping must still end without an exception.
        QCoro::waitFor(platform.stopCore());
    }

    void helperRequests_data() {
        QTest::addColumn<QByteArray>("configuredKey");
        QTest::newRow("random key per run") << QByteArray();
        QTest::newRow("configured key") << QByteArrayLiteral("k");
    }

    void helperRequests() {
        QFETCH(QByteArray, configuredKey);
        // Unset for a key made per run.
        const test::ScopedEnv keySetting("ARDO_HELPER_ACCESS_KEY",
                                         configuredKey.isEmpty() ? QByteArray() : configuredKey);
        test::TinyHttpServer helper;
        // Plays a helper that accepts a request just when its key matches the program's own, so a
        // missing or wrong key turns into a 403 and fails the run.
        helper.setHandler([](const test::TinyHttpServer::Request &r) {
            const QUrlQuery form(QString::fromUtf8(r.body));
            const bool allowed = form.queryItemValue(QStringLiteral("key")) == helper_process::accessKey();
            return test::TinyHttpServer::Response{allowed ? 200 : 403, "", "text/plain"};
        });
        // Declared after the server, so the setting is undone before the server it points to goes
        // away.
        const test::ScopedEnv helperUrl("ARDO_HELPER_URL", helper.base());

        // Characters a form body must encode.
        const QString config = QStringLiteral(R"({"password":"a+b&c=d e","name":"节点"})");
        QCOMPARE(test::waitError(helper_process::runCoreKite(config)), QString());
        QVERIFY(!QCoro::waitFor(helper_process::closeCoreKite()).isFailure());
        // One request for each call, with no retry or probe between them; the two lookups below
        // depend on this count.
        QCOMPARE(helper.requests().size(), 2);

        const auto &run = helper.requests().at(0);
        QCOMPARE(run.method, QByteArray("POST"));
        QCOMPARE(run.path, QByteArray("/run_core"));
        QCOMPARE(run.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(run.headers.value("origin"), helper.base());
        const QUrlQuery form(QString::fromUtf8(run.body));
        // Left unencoded, the ampersand would end the field after a+b. QUrlQuery also keeps a plus
        // sign as it is, so a space sent as a plus would not compare equal.
        QCOMPARE(form.queryItemValue(QStringLiteral("config"), QUrl::FullyDecoded), config);
        QCOMPARE(form.queryItemValue(QStringLiteral("inboudPorts"), QUrl::FullyDecoded),
                 QStringLiteral("[]"));
        const QString key = form.queryItemValue(QStringLiteral("key"));
        if (configuredKey.isEmpty())
            QVERIFY(key.size() >= 32); // random, not a value built into the program
        else
            QCOMPARE(key, QString::fromUtf8(configuredKey));

        const auto &close = helper.requests().at(1);
        QCOMPARE(close.path, QByteArray("/close_core"));
        QCOMPARE(QUrlQuery(QString::fromUtf8(close.body)).queryItems().size(), 1);
    }

    void helperFailures_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("helper refuses") << true;
        QTest::newRow("helper unreachable") << false;
    }

    void helperFailures() {
        QFETCH(bool, reachable);
        test::TinyHttpServer helper;
        helper.setHandler([](const test::TinyHttpServer::Request &) {
            return test::TinyHttpServer::Response{403, "wrong key", "text/plain"};
        });
        QByteArray base = helper.base();
        if (!reachable) {
            // Port 0 means that no closed port was found; the test stops there, as it could not
            // show an unreachable helper.
            const quint16 closed = test::closedPort();
            QVERIFY(closed != 0);
            base = "http://127.0.0.1:" + QByteArray::number(closed);
        }
        const test::ScopedEnv helperUrl("ARDO_HELPER_URL", base);
        // Refused or unreachable, the caller sees the same localized text; the helper's own "wrong
        // key" is not shown.
        QCOMPARE(test::waitError(helper_process::runCoreKite(QStringLiteral("{}"))),
                 appLocalizations().failedToStartCore());
        // Closing is more lenient than running: the same refusal or dead address is not reported
        // as a failure.
        QVERIFY(!QCoro::waitFor(helper_process::closeCoreKite()).isFailure());
    }

    void runKiteWithoutHelperProgram() {
        // No helper beside the program: logged, and still a success.
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/kite/kite")));
        QVERIFY(!helper_process::runKite().isFailure());
    }
};

// Supplies a QCoreApplication without a display, which applicationDirPath() and the waits on the
// event loop need.
QTEST_GUILESS_MAIN(RunnerBackendsTest)
#include "test_runner_backends.moc"
