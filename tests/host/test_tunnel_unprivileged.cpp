// A start with TUN where the core could not get CAP_NET_ADMIN by itself: refused with
// a clear message where pkexec is missing, handed to the system's authorisation
// (pkexec, here a stand-in on PATH) where it is there, and a refused prompt is
// reported as such. No core runs in any of these cases. The program first removes
// CAP_NET_ADMIN from its bounding set, so that even as root its children cannot have
// it.
#include "base/utils.h"
#include "linux/native_channel_handler.h"
#include "linux/tunnel_connection.h"
#include "platform/method_channel.h"
#include "profiles/template.h"
#include "settings/core_path.h"
#include "support/scoped_env.h"
#include "support/temp_state.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace ardo;

namespace {

QString callText(const QString &method, const QVariant &argument = {}) {
    const ChannelReply reply = QCoro::waitFor(MethodChannel::native()->invokeMethod(method, argument));
    return reply.isValue() ? reply.value.toString() : QStringLiteral("<not a value>");
}

// A folder for PATH holding setpriv and, with an exit code, a stand-in pkexec that
// records its arguments and answers as the system's would after its prompt.
class ToolFolder {
public:
    explicit ToolFolder(int pkexecExit = -1) {
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("setpriv")), m_dir.filePath("setpriv"));
        if (pkexecExit < 0)
            return;
        QFile script(m_dir.filePath(QStringLiteral("pkexec")));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\nexit %2\n")
                         .arg(arguments(), QString::number(pkexecExit))
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    QByteArray path() const { return m_dir.path().toUtf8(); }
    QString arguments() const { return m_dir.filePath(QStringLiteral("pkexec.args")); }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TunnelUnprivilegedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!host::core_launch::childGetsNetAdmin());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty(), "setpriv is missing");
        host::NativeChannelHandler::registerWith(MethodChannel::native());
    }

    void tunWithoutCapabilityIsRefused_data() {
        QTest::addColumn<int>("pkexecAtInstall"); // the stand-in's exit code, -1 for none
        QTest::addColumn<int>("pkexecAtStart");
        QTest::addColumn<QString>("reply");
        QTest::newRow("pkexec missing when the profile was installed")
            << -1 << 126 << "TUN needs the CAP_NET_ADMIN capability";
        QTest::newRow("pkexec removed since") << 126 << -1 << "TUN needs the CAP_NET_ADMIN capability";
        QTest::newRow("prompt dismissed") << 126 << 126 << "the system did not authorise the TUN interface";
        QTest::newRow("not authorised") << 127 << 127 << "the system did not authorise the TUN interface";
    }

    void tunWithoutCapabilityIsRefused() {
        QFETCH(int, pkexecAtInstall);
        QFETCH(int, pkexecAtStart);
        QFETCH(QString, reply);
        test::TempState state;
        {
            const ToolFolder tools(pkexecAtInstall);
            const test::ScopedEnv path("PATH", tools.path());
            QCOMPARE(callText(QStringLiteral("installProfile")), QStringLiteral("true"));
        }

        const auto config = buildTemplate(std::nullopt, QStringLiteral("127.0.0.1:%1").arg(getUnusedPort()),
                                          uuidWithoutBash(), ClashModeType::rules, false, true, IPRoute::none,
                                          nlohmann::ordered_json::array(), false);
        const ToolFolder tools(pkexecAtStart);
        const test::ScopedEnv path("PATH", tools.path());
        const bool prompted = pkexecAtInstall >= 0 && pkexecAtStart >= 0;
        if (prompted) {
            // Here the core lies in the build tree, which this user can change.
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^the core to be run with CAP_NET_ADMIN is "
                                                                "writable by this user: /")));
        }
        const QString answer =
            callText(QStringLiteral("startCore"),
                     QVariantMap{{QStringLiteral("config"), QString::fromStdString(config.dump())}});
        QVERIFY2(answer.startsWith(QLatin1String("Failed to load profile: ") + reply), qPrintable(answer));
        QCOMPARE(host::TunnelConnection::shared()->corePid(), 0);
        QCOMPARE(callText(QStringLiteral("check_network_is_running")), QStringLiteral("stopped"));
        QVERIFY(!QFile::exists(host::TunnelConnection::pidFilePath()));

        // The system was asked to run setpriv, which adds only CAP_NET_ADMIN for this
        // user before it runs the core.
        QFile asked(tools.arguments());
        QCOMPARE(asked.exists(), prompted);
        if (prompted) {
            QVERIFY(asked.open(QIODevice::ReadOnly));
            const QByteArrayList args = asked.readAll().split('\n');
            QVERIFY(args.value(0).endsWith("setpriv"));
            QVERIFY(args.contains(QStringLiteral("--reuid=%1").arg(getuid()).toUtf8()));
            QVERIFY(args.contains("--ambient-caps=+net_admin"));
            QVERIFY(args.contains(QFileInfo(settings::corePath()).canonicalFilePath().toUtf8()));
        }
    }
};

int main(int argc, char *argv[]) {
    // Before any thread exists, so that every thread of the program shares the set.
    // (Another user's children hold it only as an ambient capability, which they lack.)
    if (geteuid() == 0 && ::prctl(PR_CAPBSET_DROP, CAP_NET_ADMIN) != 0) {
        qWarning("cannot drop CAP_NET_ADMIN from the bounding set");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TunnelUnprivilegedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tunnel_unprivileged.moc"
