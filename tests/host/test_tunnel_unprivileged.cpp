// A start with TUN where the core could not get CAP_NET_ADMIN by itself: refused with
// a clear message where pkexec is missing, handed to the system's authorisation
// (/usr/bin/pkexec, here a stand-in laid over /usr/bin in this process's own mount
// namespace) where it is there, a refused prompt is reported as such, and a core that
// another account could replace is never handed over. No core runs in any of these
// cases. The program first removes CAP_NET_ADMIN from its bounding set, so that even
// as root its children cannot have it.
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
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace ardo;

namespace {

QString callText(const QString &method, const QVariant &argument = {}) {
    const ChannelReply reply = QCoro::waitFor(MethodChannel::native()->invokeMethod(method, argument));
    return reply.isValue() ? reply.value.toString() : QStringLiteral("<not a value>");
}

// /usr/bin as this process sees it while the object lives: with, for an exit code, a
// stand-in pkexec that records its arguments and answers as the system's would after
// its prompt, or without any pkexec (an overlay whiteout hides one the machine has).
class SystemPkexec {
public:
    explicit SystemPkexec(int pkexecExit) {
        const QByteArray standIn = QFile::encodeName(m_dir.filePath(QStringLiteral("pkexec")));
        if (pkexecExit < 0) {
            m_ready = ::mknod(standIn.constData(), S_IFCHR | 0000, makedev(0, 0)) == 0;
        } else {
            QFile script(QFile::decodeName(standIn));
            m_ready = script.open(QIODevice::WriteOnly) &&
                      script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\nexit %2\n")
                                       .arg(arguments(), QString::number(pkexecExit))
                                       .toUtf8()) > 0 &&
                      script.setPermissions(QFileDevice::Permissions(0x7555));
        }
        const QByteArray options = "lowerdir=" + QFile::encodeName(m_dir.path()) + ":/usr/bin";
        m_ready = m_ready && ::mount("overlay", "/usr/bin", "overlay", MS_RDONLY, options.constData()) == 0;
    }
    ~SystemPkexec() {
        if (m_ready)
            ::umount2("/usr/bin", MNT_DETACH);
    }
    SystemPkexec(const SystemPkexec &) = delete;
    SystemPkexec &operator=(const SystemPkexec &) = delete;
    bool ready() const { return m_ready; }
    QString arguments() const { return m_record.filePath(QStringLiteral("pkexec.args")); }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_record;
    bool m_ready = false;
};

} // namespace

class TunnelUnprivilegedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!host::core_launch::childGetsNetAdmin());
        QVERIFY2(QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable(), "setpriv is missing");
        host::NativeChannelHandler::registerWith(MethodChannel::native());
    }

    void tunWithoutCapabilityIsRefused_data() {
        QTest::addColumn<int>("pkexecAtInstall"); // the stand-in's exit code, -1 for none
        QTest::addColumn<int>("pkexecAtStart");
        QTest::addColumn<bool>("replaceableCore"); // group-writable, in a folder of root's
        QTest::addColumn<QString>("reply");
        QTest::newRow("pkexec missing when the profile was installed")
            << -1 << 126 << false << "TUN needs the CAP_NET_ADMIN capability";
        QTest::newRow("pkexec removed since")
            << 126 << -1 << false << "TUN needs the CAP_NET_ADMIN capability";
        QTest::newRow("prompt dismissed")
            << 126 << 126 << false << "the system did not authorise the TUN interface";
        QTest::newRow("not authorised")
            << 127 << 127 << false << "the system did not authorise the TUN interface";
        QTest::newRow("core others could replace") << 0 << 0 << true << "TUN was not started: the core /";
    }

    void tunWithoutCapabilityIsRefused() {
        QFETCH(int, pkexecAtInstall);
        QFETCH(int, pkexecAtStart);
        QFETCH(bool, replaceableCore);
        QFETCH(QString, reply);
        test::TempState state;
        {
            const SystemPkexec pkexec(pkexecAtInstall);
            QVERIFY(pkexec.ready());
            QCOMPARE(callText(QStringLiteral("installProfile")), QStringLiteral("true"));
        }

        QTemporaryDir coreDir;
        const QString core = coreDir.filePath(QStringLiteral("sing-box"));
        QVERIFY(QFile::copy(settings::corePath(), core));
        QVERIFY(QFile::setPermissions(core, QFileDevice::Permissions(replaceableCore ? 0x7775 : 0x7755)));
        const test::ScopedEnv corePath("ARDO_CORE_PATH", QFile::encodeName(core));

        const auto config = buildTemplate(std::nullopt, QStringLiteral("127.0.0.1:%1").arg(getUnusedPort()),
                                          uuidWithoutBash(), ClashModeType::rules, false, true, IPRoute::none,
                                          nlohmann::ordered_json::array(), false);
        const SystemPkexec pkexec(pkexecAtStart);
        QVERIFY(pkexec.ready());
        const QString answer =
            callText(QStringLiteral("startCore"),
                     QVariantMap{{QStringLiteral("config"), QString::fromStdString(config.dump())}});
        QVERIFY2(answer.startsWith(QLatin1String("Failed to load profile: ") + reply), qPrintable(answer));
        QCOMPARE(host::TunnelConnection::shared()->corePid(), 0);
        QCOMPARE(callText(QStringLiteral("check_network_is_running")), QStringLiteral("stopped"));
        QVERIFY(!QFile::exists(host::TunnelConnection::pidFilePath()));

        // The system was asked to run setpriv, which adds only CAP_NET_ADMIN for this
        // user before it runs the core; never for a core that others could replace.
        const bool prompted = pkexecAtInstall >= 0 && pkexecAtStart >= 0 && !replaceableCore;
        QFile asked(pkexec.arguments());
        QCOMPARE(asked.exists(), prompted);
        if (prompted) {
            QVERIFY(asked.open(QIODevice::ReadOnly));
            const QByteArrayList args = asked.readAll().split('\n');
            QCOMPARE(args.value(0), QByteArray("/usr/bin/setpriv"));
            QVERIFY(args.contains(QStringLiteral("--reuid=%1").arg(getuid()).toUtf8()));
            QVERIFY(args.contains("--ambient-caps=+net_admin"));
            QVERIFY(args.contains(QFileInfo(core).canonicalFilePath().toUtf8()));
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
    // A mount namespace of its own, so that the stand-in at /usr/bin/pkexec is seen by
    // this process alone.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        qWarning("cannot make a private mount namespace (the test runs as root)");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TunnelUnprivilegedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tunnel_unprivileged.moc"
