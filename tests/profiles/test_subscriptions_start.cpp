// Subscriptions as they are in the wild, converted and then run by the real core:
// whatever the parser returns must start (a "check" alone does not resolve the
// links between outbounds), with the nodes the core would refuse dropped or mended.
#include "support/core_fixture.h"

#include "base/constants.h"
#include "base/utils.h"
#include "profiles/parser/profile_parser.h"
#include "profiles/template.h"
#include "settings/core_path.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ardo;

namespace {

// Ends the whole run when the file cannot be opened, since an empty document would otherwise reach
// the parser and fail later with a misleading message. The directory macro has to be a string
// literal, as it is joined to the text beside it at compile time.
QByteArray fixture(const QString &name) {
    QFile f(QStringLiteral(ARDO_FIXTURES_DIR "/parsers/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Gives the first match, or null. The pointer leads into the given array and is valid only while
// that array lives unchanged. Each element must be an object with a "tag", because operator[] on a
// const object does not allow a missing key.
const ojson *byTag(const ojson &outbounds, const std::string &tag) {
    for (const ojson &o : outbounds) {
        if (o["tag"] == tag)
            return &o;
    }
    return nullptr;
}

// The control API's answer to GET /version, or empty when it does not answer.
QByteArray askVersion(quint16 port, const QByteArray &secret) {
    QNetworkAccessManager network;
    // The request must reach the loopback port directly, whatever proxy is set for the
    // application.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/version").arg(port)));
    request.setRawHeader("Authorization", "Bearer " + secret);
    // Shorter than the wait below, so a core that accepts the connection and stays silent normally
    // ends as a failed reply and not as a timed-out wait.
    request.setTransferTimeout(2000);
    // Declared after the manager, so the reply is destroyed first.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The state is checked before waiting because a finished signal sent before the spy was
    // attached would not be seen. The wait also runs the event loop that the request needs.
    if (!reply->isFinished() && !finished.wait(3000))
        return {};
    // An HTTP error status counts as no answer too: a wrong secret answered with 401 gives an
    // empty result, not the error body.
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

// "answered" ends up true only when the control API replied and the process was still running
// after the extra wait. The log holds standard output and standard error together.
struct RunResult {
    bool answered = false;
    QString log;
};

// Runs the configuration for a couple of seconds: the control API must answer and
// the core must still be running, with no fatal line in its log.
RunResult runCore(ojson config, const QTemporaryDir &dir, quint16 apiPort) {
    // The rule sets come from the local server directly; the nodes lead nowhere.
    for (ojson &set : config["route"]["rule_set"])
        set["download_detour"] = "freedom";
    // The detour edits above change only this function's own copy, which is the one written out;
    // the caller's configuration stays as it was.
    const QString path = test::writeCoreConfig(config, dir.path());

    QProcess core;
    core.setProcessChannelMode(QProcess::MergedChannels);
    test::dieWithParent(core);
    core.start(settings::corePath(), {QStringLiteral("run"), QStringLiteral("-c"), path, QStringLiteral("-D"),
                                      dir.path(), QStringLiteral("--disable-color")});
    RunResult result;
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    // Ends at the first answer, when the core exits, or after about 15 seconds. The limit is
    // checked between passes, so one slow request can overrun it. Waiting up to 200 ms for output
    // also paces the polling while the port still refuses connections.
    while (clock.elapsed() < 15000 && core.state() != QProcess::NotRunning) {
        // This must be the secret that documentStartsInTheCore() gives to buildTemplate(), or no
        // request is accepted.
        if (!askVersion(apiPort, "secret").isEmpty()) {
            result.answered = true;
            break;
        }
        core.waitForReadyRead(200);
        log += core.readAll();
    }
    // A couple of seconds more: a core that fails while starting its outbounds ends.
    if (result.answered)
        core.waitForFinished(2000);
    // Takes the answer back if the core ended during the extra wait, so an early reply from a core
    // that then fails does not pass.
    result.answered = result.answered && core.state() == QProcess::Running;
    core.kill();
    // The process has to be gone before the last read, so that its final output is in the log, and
    // before the caller's temporary directory is removed.
    core.waitForFinished(5000);
    log += core.readAll();
    result.log = QString::fromUtf8(log);
    return result;
}

} // namespace

// Each row is one subscription document. It is parsed, its nodes are compared with the table, and
// the result is put into the template and run by the core. initTestCase() runs once before all
// rows and starts the rule set server that they share.
class SubscriptionsStartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void documentStartsInTheCore_data();
    void documentStartsInTheCore();

private:
    // A member and not a local of initTestCase(), because it has to stay up while the core of each
    // row fetches its rule sets.
    std::unique_ptr<test::RuleSetServer> m_ruleSets;
};

void SubscriptionsStartTest::initTestCase() {
    // A missing core is a failure, not a skip, and a failure in initTestCase() keeps the rows from
    // running.
    QVERIFY2(!settings::corePath().isEmpty(), "the proxy core is needed (scripts/setup builds it)");
    test::keepEndpointsOnLoopback();
    m_ruleSets = std::make_unique<test::RuleSetServer>();
    QVERIFY(m_ruleSets->ok());
}

void SubscriptionsStartTest::documentStartsInTheCore_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("profileType");
    QTest::addColumn<QStringList>("kept"); // tags, in order; empty: see keptCount
    QTest::addColumn<int>("keptCount");
    QTest::addColumn<QStringList>("mended"); // "tag|/json/pointer|expected JSON"

    // "proxy (2)" is numbered although no plain "proxy" is kept, as the template uses that tag for
    // its selector; "ss-gcm (2)" is a repeated name. In the plugin options, the four backslashes
    // in the source become one in the final value, so the ";" and "=" inside the host are escaped
    // and do not start a new option.
    QTest::newRow("Clash document of many kinds")
        << fixture(QStringLiteral("wild_clash.yaml")) << int(ProfileType::clash)
        << QStringList{"ss-gcm",         "ss-2022",    "ss-obfs", "ss-v2ray-no-tls", "vmess-ws",
                       "vmess-upgrade",  "vmess-grpc", "trojan",  "vless-reality",   "hysteria",
                       "hysteria-bytes", "hysteria2",  "tuic",    "socks",           "http",
                       "proxy (2)",      "ss-gcm (2)"}
        << 17
        << QStringList{
               "vmess-ws|/alter_id|0",
               "vmess-ws|/tls/insecure|true",
               "vmess-ws|/tls/server_name|\"vmess.example\"",
               "vmess-upgrade|/transport|{\"path\":\"/up\",\"host\":\"up.example\",\"type\":\"httpupgrade\"}",
               "ss-v2ray-no-tls|/plugin_opts|\"mode=websocket;host=a.example\\\\;mode\\\\=quic;path=/ws\"",
               "ss-obfs|/plugin_opts|\"obfs=http;obfs-host=bing.example\"",
               "trojan|/tls/insecure|true",
               "vless-reality|/tls/utls/fingerprint|\"chrome\"",
               "vless-reality|/tls/server_name|\"www.example.com\"",
               "hysteria|/up_mbps|30",
               "hysteria|/down_mbps|1000",
               "hysteria|/tls/insecure|false",
               "hysteria-bytes|/up_mbps|40",
               "hysteria-bytes|/down_mbps|400",
               "hysteria2|/down_mbps|1000",
               "tuic|/zero_rtt_handshake|true",
               "tuic|/tls/disable_sni|false",
               "proxy (2)|/server_port|8393",
           };
    // The password shows that stripping comments leaves "#" and "//" inside strings alone.
    // "freedom (2)" is renamed because the template has its own "freedom", and the detour from
    // vless-b to trojan-a must survive.
    QTest::newRow("core document with comments, newer and outside fields, detours")
        << fixture(QStringLiteral("wild_core.json")) << int(ProfileType::singBox)
        << QStringList{"trojan-a", "vless-b", "freedom (2)", "wg"} << 4
        << QStringList{
               "trojan-a|/password|\"p#not-a-comment//either\"",
               "trojan-a|/tls|{\"enabled\":true,\"server_name\":\"a.example\"}",
               "vless-b|/detour|\"trojan-a\"",
               "freedom (2)|/method|\"aes-128-gcm\"",
           };
    // wg-negative and wg-huge have to stay in the list; that the core accepts them as parsed is
    // shown by the run, as no single field is checked here.
    QTest::newRow("nodes that would stop the core: worker counts, detours in a circle")
        << fixture(QStringLiteral("breaking_nodes.json")) << int(ProfileType::singBox)
        << QStringList{"wg-negative", "wg-huge", "plain"} << 3 << QStringList{};
    // With an empty tag list only the number of nodes is compared, 43 here.
    QTest::newRow("realistic Clash subscription keeps its outbounds")
        << fixture(QStringLiteral("realistic_clash.yaml")) << int(ProfileType::clash) << QStringList{} << 43
        << QStringList{};
}

void SubscriptionsStartTest::documentStartsInTheCore() {
    QFETCH(QByteArray, document);
    QFETCH(int, profileType);
    QFETCH(QStringList, kept);
    QFETCH(int, keptCount);
    QFETCH(QStringList, mended);

    const ProfileRes res = tryParseOutbound(document);
    QCOMPARE(int(res.profileType), profileType);
    QStringList tags;
    for (const ojson &o : res.outbounds)
        tags << QString::fromStdString(o["tag"].get<std::string>());
    if (!kept.isEmpty())
        QCOMPARE(tags, kept);
    QCOMPARE(int(tags.size()), keptCount);
    // Splits at "|" into tag, pointer and JSON: "hysteria|/up_mbps|30" looks up node hysteria,
    // then its up_mbps, and expects 30. None of the three parts may contain a "|" itself.
    for (const QString &m : mended) {
        const QStringList parts = m.split(QLatin1Char('|'));
        const ojson *o = byTag(res.outbounds, parts[0].toStdString());
        QVERIFY2(o, qPrintable(parts[0]));
        const ojson::json_pointer pointer(parts[1].toStdString());
        // Checked first because at() throws on a missing path, while this failure names the entry.
        QVERIFY2(o->contains(pointer), qPrintable(m));
        // Parsing and dumping the expected text evens out its spacing only. ojson keeps keys in
        // insertion order, so the keys of an expected object must be written in the order the
        // parser produces.
        QCOMPARE(QString::fromStdString(o->at(pointer).dump()),
                 QString::fromStdString(ojson::parse(parts[2].toStdString()).dump()));
    }
    // Nothing that reaches outside the node survives.
    const std::string text = res.outbounds.dump();
    // The search runs over the dumped text at all depths. The quote after "_path" ties it to the
    // end of a string, so it catches any key with that ending but not a longer word that merely
    // contains it.
    for (const char *field :
         {"bind_interface", "routing_mark", "netns", "_path\"", "system_interface", "interface_name"})
        QVERIFY2(text.find(field) == std::string::npos, field);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Has to come before buildTemplate(), which puts this port into the direct inbound. A fresh
    // one is taken for each row.
    setDirectPort(getUnusedPort());
    const quint16 apiPort = quint16(getUnusedPort());
    // With the two inbound switches off, the configuration listens only on the direct port and the
    // control API, so no system proxy or tunnel is set up by the run.
    const ojson config =
        buildTemplate(dir.filePath(QStringLiteral("cache.db")), QStringLiteral("127.0.0.1:%1").arg(apiPort),
                      QStringLiteral("secret"), ClashModeType::rules, false, false, IPRoute::localDNS,
                      res.outbounds, false);
    const RunResult run = runCore(config, dir, apiPort);
    QVERIFY2(run.answered, qPrintable(run.log.right(3000)));
    // The log is searched even after a good answer, since a fatal line counts as a failure of its
    // own.
    QVERIFY2(!run.log.contains(QLatin1String("FATAL")), qPrintable(run.log.right(3000)));
}

QTEST_GUILESS_MAIN(SubscriptionsStartTest)
#include "test_subscriptions_start.moc"
