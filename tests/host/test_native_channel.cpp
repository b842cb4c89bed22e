// The host's channel replies, one per call, for every method and its failures; and
// the rules the tunnel start applies (core error text, system proxy, battery).
#include "linux/extension_profile.h"
#include "linux/native_channel_handler.h"
#include "linux/tunnel_connection.h"
#include "platform/app_paths.h"
#include "platform/method_channel.h"
#include "support/temp_state.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace ardo;
using Kind = ChannelReply::Kind;

namespace {

// Sends one method over the native channel and blocks until its reply arrives. QCoro::waitFor
// spins an event loop meanwhile, so a handler that answers later still gets its turn.
ChannelReply call(const QString &method, const QVariant &argument = {}) {
    return QCoro::waitFor(MethodChannel::native()->invokeMethod(method, argument));
}

// Creates the missing parent folders first, because QFile::open does not. A failed QVERIFY returns
// from this helper alone: the test is marked failed, but the caller runs on. The file is closed on
// return, so the content is on disk before the caller uses it.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class NativeChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this slot before the others, and the tests that use call() rely on the handler
    // registered here.
    void initTestCase() { host::NativeChannelHandler::registerWith(MethodChannel::native()); }

    void replies_data() {
        QTest::addColumn<QString>("record"); // "", "installed" or "damaged"
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected"); // the text, the error code, or its start followed by "*"
        // An invalid QVariant stands for a call without an argument, which is a different case
        // from the empty map used further down.
        const QVariant none;
        const auto value = int(Kind::Value);
        const auto error = int(Kind::Error);
        // Wraps a value under the key the host reads, so config(42) is a map with the right key
        // and the wrong type.
        const auto config = [](QVariant v) { return QVariant(QVariantMap{{QStringLiteral("config"), v}}); };

        // No profile is installed in this row, yet the answer is the argument error and not "need
        // vpn": arguments are judged before the profile is looked for.
        QTest::newRow("startCore config is a number")
            << ""
            << "startCore" << config(42) << error << "INVALID_ARGUMENTS";
        QTest::newRow("startCore argument not a map")
            << ""
            << "startCore" << QVariant("{}") << error << "INVALID_ARGUMENTS";
        QTest::newRow("startCore config missing")
            << ""
            << "startCore" << QVariant(QVariantMap{}) << error << "INVALID_ARGUMENTS";
        QTest::newRow("startCore no argument") << "installed"
                                               << "startCore" << none << error << "INVALID_ARGUMENTS";
        // A missing profile is an ordinary value reply, not an error reply, so the caller has to
        // read the text to notice it.
        QTest::newRow("startCore not installed") << ""
                                                 << "startCore" << config("{}") << value << "need vpn";
        QTest::newRow("stopCore not installed") << ""
                                                << "stopCore" << none << value << "No profile found";
        QTest::newRow("checkInstall not installed") << ""
                                                    << "checkInstall" << none << value << "false";
        QTest::newRow("network not installed")
            << ""
            << "check_network_is_running" << none << value << "not_installed";
        QTest::newRow("installProfile") << ""
                                        << "installProfile" << none << value << "true";
        QTest::newRow("checkInstall installed") << "installed"
                                                << "checkInstall" << none << value << "true";
        QTest::newRow("network installed, stopped")
            << "installed"
            << "check_network_is_running" << none << value << "stopped";
        QTest::newRow("stopCore already disconnected") << "installed"
                                                       << "stopCore" << none << value << "true";
        // A record that can't be parsed counts as not installed here, while the status, start and
        // stop rows below report it as a failure with its reason.
        QTest::newRow("checkInstall damaged") << "damaged"
                                              << "checkInstall" << none << value << "false";
        QTest::newRow("network damaged") << "damaged"
                                         << "check_network_is_running" << none << value << "error: *";
        QTest::newRow("startCore damaged")
            << "damaged"
            << "startCore" << config("{}") << value << "Failed to load profile: *";
        QTest::newRow("stopCore damaged") << "damaged"
                                          << "stopCore" << none << value << "Failed to stop: *";
        // The expected text stays empty because replies() compares text for value and error
        // replies, not for this kind.
        QTest::newRow("other method") << ""
                                      << "startVPN" << none << int(Kind::NotImplemented) << "";
    }

    void replies() {
        QFETCH(QString, record);
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // Has to stand before the record is written. The "not installed" rows count on finding
        // nothing left by an earlier row.
        test::TempState state;
        if (record == QLatin1String("installed"))
            host::ExtensionProfile::install();
        else if (record == QLatin1String("damaged"))
            writeFile(host::ExtensionProfile::recordPath(), "{not json");

        const ChannelReply reply = call(method, argument);
        // QCOMPARE returns on a mismatch, so the branches below run with the kind the row asked
        // for.
        QCOMPARE(int(reply.kind), kind);
        if (reply.kind == Kind::Error) {
            QCOMPARE(reply.errorCode, expected);
            QCOMPARE(reply.errorMessage, QStringLiteral("Missing or invalid arguments"));
        } else if (reply.kind == Kind::Value) {
            // The type is checked by itself because toString() would also turn a boolean true into
            // "true" and hide a reply of the wrong type.
            QCOMPARE(reply.value.typeId(), int(QMetaType::QString));
            // The star marks a prefix: "error: *" is cut to "error: " and the rest, the detail of
            // the failure, may vary.
            if (expected.endsWith(QLatin1Char('*')))
                QVERIFY2(reply.value.toString().startsWith(expected.chopped(1)),
                         qPrintable(reply.value.toString()));
            else
                QCOMPARE(reply.value.toString(), expected);
        }
    }

    void installSavesOneMoreProfileEachTime() {
        test::TempState state;
        QVERIFY(!host::ExtensionProfile::load());
        QCOMPARE(call(QStringLiteral("installProfile")).value.toString(), QStringLiteral("true"));
        QCOMPARE(call(QStringLiteral("installProfile")).value.toString(), QStringLiteral("true"));
        const auto profile = host::ExtensionProfile::load();
        QVERIFY(profile);
        QVERIFY(profile->manager.providerBundleIdentifier.endsWith(QLatin1String(".exten")));
        QCOMPARE(profile->manager.serverAddress, QStringLiteral("localhost"));
        QCOMPARE(profile->manager.localizedDescription, QStringLiteral("Ardo-VPN"));
        QFile record(host::ExtensionProfile::recordPath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        // The key name occurs once for each saved profile, so two installs must leave two entries:
        // the second adds to the record and does not replace the first.
        QCOMPARE(record.readAll().count("providerBundleIdentifier"), 2);
        // Masks out the two read bits and expects nothing to remain, so a mode such as 0600 passes
        // and 0644 fails.
        QCOMPARE(record.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void shareDir() {
        {
            // The inner block ends this state before the second half sets a state root of its own.
            test::TempState state;
            const ChannelReply reply = call(QStringLiteral("getShareDir"), QVariantMap{});
            QCOMPARE(reply.value.toString(), paths::groupDir());
            const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            // Not one of the six group and other bits may be set: 0700 passes, 0750 does not.
            QCOMPARE(QFileInfo(paths::groupDir()).permissions() & others, QFileDevice::Permissions());
        }
        // The state root lies under a plain file: no directory can exist there.
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("file")), "x");
        paths::setStateRoot(dir.filePath(QStringLiteral("file/state")));
        const ChannelReply reply = call(QStringLiteral("getShareDir"));
        // Reset before the comparisons, since a failing QCOMPARE returns at once and would leave
        // the unusable root to the tests that follow.
        paths::setStateRoot({});
        QCOMPARE(reply.errorCode, QStringLiteral("UNAVAILABLE"));
        QCOMPARE(reply.errorMessage, QStringLiteral("App Group path not found"));
    }

    void batteryLevel_data() {
        QTest::addColumn<QStringList>("files"); // "source/file=content"
        QTest::addColumn<int>("level");
        QTest::newRow("no power source") << QStringList{} << -1;
        QTest::newRow("adapter only") << QStringList{"AC/online=1"} << -1;
        // The line break at the end must not spoil the number: "87\n" reads as 87.
        QTest::newRow("adapter and battery") << QStringList{"AC/online=1", "BAT0/capacity=87\n"} << 87;
        // Neither the average, 65, nor the fuller battery, 90, is wanted.
        QTest::newRow("first battery counts") << QStringList{"BAT0/capacity=40", "BAT1/capacity=90"} << 40;
        QTest::newRow("not an integer") << QStringList{"BAT0/capacity=full"} << -1;
    }

    void batteryLevel() {
        QFETCH(QStringList, files);
        QFETCH(int, level);
        QTemporaryDir root;
        // Splits at the first equals sign: "BAT0/capacity=87\n" becomes the file BAT0/capacity
        // with the content "87\n".
        for (const QString &file : files)
            writeFile(root.filePath(file.section('=', 0, 0)), file.section('=', 1).toUtf8());
        QCOMPARE(host::batteryLevel(root.path()), level);
        // This call reads the machine the test runs on, where the level is unknown, so just the
        // type of the reply is checked.
        QCOMPARE(call(QStringLiteral("getBatteryLevel")).value.typeId(), int(QMetaType::Int));
    }

    void fatalText_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("INFO[0000] x\nFATAL[0000] decode config at stdin: bad\n")
                               << "decode config at stdin: bad";
        // A colour reset sits between the word FATAL and its bracket, and a timestamp comes before
        // both. Neither may keep the line from being found or end up in the text.
        QTest::newRow("coloured, timestamped")
            << QByteArray("+0000 2024-01-01 \x1b[31mFATAL\x1b[0m[0001] start service: boom\n")
            << "start service: boom";
        // The later fatal line wins, with or without a bracketed counter on the earlier one, and
        // the INFO line after it changes nothing.
        QTest::newRow("last of several")
            << QByteArray("FATAL first\nFATAL[0000] second\nINFO done\n") << "second";
        QTest::newRow("none") << QByteArray("INFO[0000] started\n") << "";
    }

    void fatalText() {
        QFETCH(QByteArray, output);
        QFETCH(QString, text);
        QCOMPARE(host::core_launch::fatalText(output), text);
    }

    void logIsBounded() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("core.log"));
        const qint64 bound = 100;
        // The entries are 2 to 8 bytes long with their line break and add up to 145 bytes, so the
        // bound of 100 is crossed in the middle of the run.
        for (int i = 0; i < 30; ++i)
            host::core_launch::appendToLog(path, QByteArray(i % 7 + 1, 'x') + '\n', bound);
        // One entry of 300 bytes is larger than the whole bound, so starting a new file is not
        // enough: the entry itself has to be cut.
        host::core_launch::appendToLog(path, QByteArray(3 * bound, 'y'), bound);
        QVERIFY(QFileInfo(path).size() <= bound);
        QVERIFY(QFileInfo(path + ".1").size() <= bound);
        // One older file is kept at most; a second would let the total grow with each turnover.
        QVERIFY(!QFile::exists(path + ".2"));
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // A link planted at the log's name leads nowhere: its target stays as it was.
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        // QFile::link does not replace an existing file, so the log has to go first. The target
        // does not exist either: an open that followed the link would create it, which the check
        // below would see.
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));
        host::core_launch::appendToLog(path, "core output\n", bound);
        QVERIFY(!QFile::exists(target));
        QVERIFY(QFileInfo(path).isSymLink());
    }

    void systemProxy_data() {
        QTest::addColumn<QString>("sudoUser");
        QTest::addColumn<bool>("withTool");
        QTest::addColumn<bool>("usable");
        // The expectation depends on the account running the test: root without SUDO_USER has no
        // desktop user to act for, while an ordinary user is one.
        const bool root = geteuid() == 0;
        QTest::newRow("tool, no SUDO_USER") << "" << true << !root;
        QTest::newRow("tool, SUDO_USER") << "someone" << true << true;
        QTest::newRow("no tool") << "someone" << false << false;
    }

    void systemProxy() {
        QFETCH(QString, sudoUser);
        QFETCH(bool, withTool);
        QFETCH(bool, usable);
        QTemporaryDir bin;
        if (withTool) {
            writeFile(bin.filePath(QStringLiteral("gsettings")), "#!/bin/sh\n");
            // An empty script is enough as the tool, but it needs the execute bit to count as a
            // program.
            QFile::setPermissions(bin.filePath(QStringLiteral("gsettings")),
                                  QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        }
        // Starts empty and not as a copy of the real environment, so a gsettings installed on the
        // machine can't satisfy the "no tool" row.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), bin.path());
        if (!sudoUser.isEmpty())
            env.insert(QStringLiteral("SUDO_USER"), sudoUser);
        QCOMPARE(host::core_launch::systemProxyUsable(env), usable);

        // The flag sits in the second inbound, behind one without it, so looking at the first
        // entry alone would miss it.
        auto config = nlohmann::ordered_json::parse(
            R"({"inbounds":[{"type":"http"},{"set_system_proxy":true,"type":"mixed","listen_port":9111}]})");
        QVERIFY(host::core_launch::dropSystemProxy(config));
        QVERIFY(!config["inbounds"][1].contains("set_system_proxy"));
        QVERIFY(config["inbounds"][1]["listen_port"] == 9111);
        // The result tells whether something was removed: true the first time, false now that the
        // flag is gone.
        QVERIFY(!host::core_launch::dropSystemProxy(config));
    }
};

QTEST_GUILESS_MAIN(NativeChannelTest)
#include "test_native_channel.moc"
