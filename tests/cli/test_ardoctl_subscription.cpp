// ardoctl outbounds, and ardoctl config with a subscription, run as a program
// against files, standard input and a subscription server on loopback.
#include "support/local_server.h"

#include <QProcess>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace ardo;
using namespace ardo::test;

namespace {

// ARDO_FIXTURES_DIR must be a string literal macro, since it is joined to "/network/" at compile
// time.
QString fixturePath(const char *name) {
    return QStringLiteral(ARDO_FIXTURES_DIR "/network/") + QLatin1String(name);
}

QByteArray fixture(const char *name) {
    QFile f(fixturePath(name));
    // qFatal ends the whole test program, so a missing fixture cannot pass for an empty document.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

// A run that doesn't start or finish in time keeps exitCode -1, which matches none of the codes 0,
// 1 and 2 that the tests compare with.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs ardoctl while this process's event loop keeps serving the local servers.
Run ardoctl(const QStringList &args, const QByteArray &input = {}, const QProcessEnvironment &env = {}) {
    QProcess process;
    // Starts from this process's own environment and lays the given variables over it, so a key in
    // env replaces an inherited one and the rest stays as it was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys())
        environment.insert(key, env.value(key));
    process.setProcessEnvironment(environment);
    // The spy is connected before the start, so a program that ends quickly still has its signal
    // recorded.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(ARDOCTL_PATH), args);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // Closing the channel gives the program an end of file; without it, reading the source "-"
    // would wait for more input. This holds for an empty input too.
    process.closeWriteChannel();
    // The spy's wait runs an event loop. QProcess::waitForFinished would block this thread, and a
    // LocalServer living in it could not answer the fetch the program is waiting for.
    if (!finished.wait(30000))
        return {};
    // Standard output stays as raw bytes for the JSON parser, while standard error is decoded as
    // UTF-8 because the messages may be Chinese.
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestArdoctlSubscription : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An unreadable subscription prints the localised parse failure with its reason
    // and exits 1.
    void parseFailureIsLocalised_data() {
        QTest::addColumn<QStringList>("langArgs");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("default") << QStringList{} << "Failed to parse subscription."
                                 << " The document has no \"proxies\" list.";
        QTest::newRow("en_US") << QStringList{"--lang", "en_US"} << "Failed to parse subscription."
                               << " The document has no \"proxies\" list.";
        QTest::newRow("zh_CN") << QStringList{"--lang", "zh_CN"} << QStringLiteral("解析订阅内容失败")
                               << QStringLiteral("。文档中没有 proxies 列表。");
        QTest::newRow("zh_HK after the command")
            << QStringList{"--lang", "zh_HK"} << QStringLiteral("解析訂閱內容失敗")
            << QStringLiteral("。文件中沒有 proxies 列表。");
    }
    void parseFailureIsLocalised() {
        QFETCH(QStringList, langArgs);
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        // The language options come after the source here and before the command in the second
        // run, so each row covers both positions.
        const Run file = ardoctl(QStringList{"outbounds", fixturePath("plain_base64.txt")} + langArgs);
        QCOMPARE(file.exitCode, 1);
        // Compared as a whole, so that nothing besides the one message line may reach standard
        // error.
        QCOMPARE(file.err, failure + reason + QLatin1Char('\n'));
        QVERIFY(file.out.isEmpty());

        // The bytes 0xFF 0xFE are not valid UTF-8. Only the start of the message is compared
        // below, which leaves the reason for this input open.
        const Run stdinRun = ardoctl(langArgs + QStringList{"outbounds", "-"}, "\xff\xfe not a subscription");
        QCOMPARE(stdinRun.exitCode, 1);
        QVERIFY2(stdinRun.err.startsWith(failure), qPrintable(stdinRun.err));
    }

    // An address is fetched like a profile refresh: same request headers, through
    // the direct inbound when one is named, never through an environment proxy.
    void fromAddress_data() {
        QTest::addColumn<bool>("viaInbound");
        QTest::newRow("direct") << false;
        QTest::newRow("through the direct inbound") << true;
    }
    void fromAddress() {
        QFETCH(bool, viaInbound);
        LocalServer server;
        const QByteArray body = fixture("core_document.json");
        // The handler captures its own copy of the body, so it does not depend on the local
        // variable.
        server.respond = [body](const SeenRequest &) { return httpResponse(200, {}, body); };
        LocalServer inbound(LocalServer::Mode::Forward);
        // The trap is set as http_proxy for the program; a single connection to it would show that
        // the environment's proxy was used.
        LocalServer trap(LocalServer::Mode::Forward);
        QProcessEnvironment env;
        env.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(trap.port()));
        QStringList args{"outbounds", server.url(QStringLiteral("/sub")).toString(), "--lang", "zh_CN"};
        if (viaInbound)
            args << "--direct-port" << QString::number(inbound.port());

        const Run run = ardoctl(args, {}, env);
        // The server sees exactly one request in both rows; the inbound's count tells which way it
        // came, 1 when --direct-port names it and otherwise 0.
        QCOMPARE(server.seen().size(), 1);
        QCOMPARE(inbound.seen().size(), viaInbound ? 1 : 0);
        QCOMPARE(trap.connections(), 0);
        QCOMPARE(server.seen().first().header("User-Agent"),
                 QByteArray("sing-box/clash/clash-meta/mihomo/nimbrel"));
        // The header carries the language given with --lang, not the one of the system the test
        // runs on.
        QCOMPARE(server.seen().first().header("VPN-Language"), QByteArray("zh_CN"));
        QCOMPARE(run.exitCode, 0);
        const auto out = nlohmann::ordered_json::parse(run.out.toStdString());
        QCOMPARE(out.size(), 2u);
    }

    void unreachableAddress_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("message");
        QTest::newRow("en_US") << "en_US"
                               << "Network Failed.";
        QTest::newRow("zh_CN") << "zh_CN" << QStringLiteral("无法获取最新订阅内容");
    }
    void unreachableAddress() {
        QFETCH(QString, lang);
        QFETCH(QString, message);
        // Nothing listens on the port, so the fetch fails before any answer. The address carries a
        // token in its query to prove that the error output doesn't repeat it.
        const Run run = ardoctl({"--lang", lang, "outbounds",
                                 QStringLiteral("http://127.0.0.1:%1/sub?token=s3cret").arg(closedPort())});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, message + QLatin1Char('\n'));
        // The comparison above already implies this; the separate check states the rule for
        // whoever changes the message later.
        QVERIFY(!run.err.contains(QStringLiteral("s3cret")));
    }

    void printsOutbounds() {
        const Run run = ardoctl({"outbounds", fixturePath("core_document.json")});
        QCOMPARE(run.exitCode, 0);
        const auto out = nlohmann::ordered_json::parse(run.out.toStdString());
        QVERIFY(out.is_array());
        // The tags are compared by index below, so the size is checked first; the order of the
        // outbounds is part of the result.
        QCOMPARE(out.size(), 2u);
        QCOMPARE(out[0]["tag"], "vless-a");
        QCOMPARE(out[1]["tag"], "vless-b");
    }

    // config still takes a JSON array of outbounds, from a file, standard input or
    // an address, and now also a subscription.
    void configSources_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("array file") << "array-file";
        QTest::newRow("array on standard input") << "array-stdin";
        QTest::newRow("array from an address") << "array-address";
        QTest::newRow("subscription file") << "subscription-file";
        QTest::newRow("subscription from an address") << "subscription-address";
    }
    void configSources() {
        QFETCH(QString, kind);
        LocalServer server;
        // The row's name drives the test: its first part picks the fixture and its last part the
        // way in. "array-stdin" gives outbounds_array.json with source "-" and the body as input;
        // "subscription-file" passes the path of core_document.json and leaves the input empty.
        const bool subscription = kind.startsWith(QLatin1String("subscription"));
        const QByteArray body = fixture(subscription ? "core_document.json" : "outbounds_array.json");
        // Set up for every row, though only the address rows pass the server's URL to the program.
        server.respond = [body](const SeenRequest &) { return httpResponse(200, {}, body); };
        QString source = fixturePath(subscription ? "core_document.json" : "outbounds_array.json");
        QByteArray input;
        if (kind.endsWith(QLatin1String("address")))
            source = server.url(QStringLiteral("/sub")).toString();
        else if (kind.endsWith(QLatin1String("stdin")))
            source = QStringLiteral("-"), input = body;

        const Run run = ardoctl({"config", source, "--cache", "/tmp/ardo-test-cache.db"}, input);
        QCOMPARE(run.exitCode, 0);
        const auto config = nlohmann::ordered_json::parse(run.out.toStdString());
        bool found = false;
        // The test claims only that vless-a is present somewhere in the config, so it searches
        // instead of fixing an index. The default "" lets an outbound without a tag pass through
        // the loop without an exception.
        for (const auto &outbound : config["outbounds"])
            found = found || outbound.value("tag", "") == "vless-a";
        QVERIFY(found);
    }

    void configParseFailureIsLocalised() {
        const Run run = ardoctl({"config", fixturePath("plain_base64.txt"), "--lang", "zh_HK"});
        QCOMPARE(run.exitCode, 1);
        // Here the command's name precedes the message, unlike the outbounds command, whose error
        // line begins with the message itself.
        QCOMPARE(run.err, QStringLiteral("ardoctl config: 解析訂閱內容失敗。文件中沒有 proxies 列表。\n"));
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no source") << QStringList{"outbounds"};
        QTest::newRow("two sources") << QStringList{"outbounds", "a", "b"};
        QTest::newRow("unknown option") << QStringList{"outbounds", "a", "--what"};
        QTest::newRow("bad port") << QStringList{"outbounds", "a", "--direct-port", "x"};
        QTest::newRow("--lang without value") << QStringList{"outbounds", "a", "--lang"};
        QTest::newRow("unknown command") << QStringList{"nodes"};
    }
    void usage() {
        QFETCH(QStringList, args);
        const Run run = ardoctl(args);
        // Exit code 2 sets a wrong command line apart from a source that could not be fetched or
        // parsed, which gives 1.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestArdoctlSubscription)
#include "test_ardoctl_subscription.moc"
