// The real core must accept every outbound that the converters make of a realistic
// Clash subscription, inside the full configuration the app runs.
#include "support/core_fixture.h"

#include "base/constants.h"
#include "profiles/parser/profile_parser.h"
#include "profiles/template.h"
#include "settings/core_path.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace ardo;

namespace {

// A missing fixture stops the whole run through qFatal, so it can't pass for an empty subscription
// and show up as a puzzling count mismatch.
QByteArray fixture(const char *name) {
    QFile f(QStringLiteral(ARDO_FIXTURES_DIR "/parsers/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

struct CheckResult {
    int exitCode = -1;
    QString output;
};

// Writes the config into dir and runs the core's check command on it. Standard error is merged
// into standard output, so output holds whatever the core printed, in one stream.
CheckResult coreCheck(const ojson &config, const QString &dir) {
    const QString path = test::writeCoreConfig(config, dir);
    QProcess core;
    core.setProcessChannelMode(QProcess::MergedChannels);
    core.start(settings::corePath(), {QStringLiteral("check"), QStringLiteral("-c"), path});
    // False covers both a core that never started and one still running after 60 seconds;
    // errorString() tells them apart.
    if (!core.waitForFinished(60000))
        return {-1, QStringLiteral("the core did not finish: ") + core.errorString()};
    // exitCode() means something only after a normal exit, so a crash is mapped to -1 and can't be
    // read as success.
    return {core.exitStatus() == QProcess::NormalExit ? core.exitCode() : -1,
            QString::fromUtf8(core.readAll())};
}

} // namespace

// moc misreads raw strings with unbalanced braces inside a class body, so the
// slots are defined after it.
class CoreAcceptsOutboundsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void realisticClashSubscription_data();
    void realisticClashSubscription();
    void coreDocumentRoundTrip();
};

void CoreAcceptsOutboundsTest::initTestCase() {
    // A failure here makes Qt Test skip the other slots, so a missing core gives one clear
    // message.
    QVERIFY2(!settings::corePath().isEmpty(), "the proxy core is needed (scripts/setup builds it)");
    setDirectPort(0);
}

void CoreAcceptsOutboundsTest::realisticClashSubscription_data() {
    QTest::addColumn<bool>("tun");
    QTest::addColumn<bool>("fakeIp");
    QTest::newRow("mixed inbound") << false << false;
    QTest::newRow("tun with fake IP") << true << true;
}

void CoreAcceptsOutboundsTest::realisticClashSubscription() {
    QFETCH(bool, tun);
    QFETCH(bool, fakeIp);
    const ProfileRes res = tryParseOutbound(fixture("realistic_clash.yaml"));
    QCOMPARE(res.profileType, ProfileType::clash);
    // 47 proxies, of which four are of kinds or options the client skips.
    QCOMPARE(int(res.outbounds.size()), 43);

    QSet<QString> kinds;
    QSet<QString> transports;
    bool reality = false, obfsPlugin = false, wsWithHost = false, wsWithoutHost = false, hy2Obfs = false;
    // Records what the fixture really exercises. Without this, a fixture that lost its Reality or
    // plugin nodes would still pass the core check while proving less.
    for (const ojson &o : res.outbounds) {
        kinds.insert(QString::fromStdString(o["type"].get<std::string>()));
        if (o.contains("transport")) {
            const ojson &t = o["transport"];
            transports.insert(QString::fromStdString(t["type"].get<std::string>()));
            // The conditional yields one of the two flags as an lvalue, so each ws node sets
            // exactly one, and both forms must occur for the test to pass.
            if (t["type"] == "ws")
                (t.contains("headers") ? wsWithHost : wsWithoutHost) = true;
        }
        // The contains() calls come first because indexing a const JSON object with an absent key
        // is undefined.
        reality |= o.contains("tls") && o["tls"].contains("reality") && o["tls"].contains("utls");
        obfsPlugin |= o.value("plugin", "") == "obfs-local";
        hy2Obfs |= o["type"] == "hysteria2" && o.contains("obfs");
    }
    const QSet<QString> allKinds = {"shadowsocks", "vmess", "trojan", "vless", "hysteria",
                                    "hysteria2",   "tuic",  "socks",  "http"};
    // Set equality fails on an unexpected kind as well as on a missing one.
    QCOMPARE(kinds, allKinds);
    QCOMPARE(transports, (QSet<QString>{"ws", "grpc"}));
    QVERIFY(reality && obfsPlugin && wsWithHost && wsWithoutHost && hy2Obfs);

    // Must outlive coreCheck(): the config is written here, cache.db is placed here, and the
    // destructor removes the directory.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ojson config = buildTemplate(
        dir.filePath(QStringLiteral("cache.db")), QStringLiteral("127.0.0.1:19191"), QStringLiteral("secret"),
        ClashModeType::rules, true, tun, IPRoute::localDNS, res.outbounds, fakeIp);
    const CheckResult check = coreCheck(config, dir.path());
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

// The outbounds as the core itself would write them pass untouched.
void CoreAcceptsOutboundsTest::coreDocumentRoundTrip() {
    const ProfileRes clash = tryParseOutbound(fixture("realistic_clash.yaml"));
    // The nested braces become an object, not an array, because the inner pair starts with a
    // string. The result is a document with a single outbounds key.
    const ojson doc = {{"outbounds", clash.outbounds}};
    const ProfileRes core = tryParseOutbound(QByteArray::fromStdString(doc.dump()));
    QCOMPARE(core.profileType, ProfileType::singBox);
    // socks and http are not kept from core documents.
    QCOMPARE(int(core.outbounds.size()), 43 - 4);
    QTemporaryDir dir;
    // Complements the other test: no cache file, proxy mode and neither tun nor fake IP, with the
    // 39 remaining outbounds.
    const ojson config = buildTemplate(std::nullopt, QString(), QStringLiteral("s"), ClashModeType::proxy,
                                       true, false, IPRoute::none, core.outbounds, false);
    const CheckResult check = coreCheck(config, dir.path());
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

QTEST_GUILESS_MAIN(CoreAcceptsOutboundsTest)
#include "test_core_accepts_outbounds.moc"
