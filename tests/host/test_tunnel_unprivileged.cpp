// A start with TUN where the core could not get CAP_NET_ADMIN is refused with a
// clear message, and no core is started. The program first removes CAP_NET_ADMIN
// from its bounding set, so that even as root its children cannot have it.
#include "linux/native_channel_handler.h"
#include "linux/tunnel_connection.h"
#include "platform/method_channel.h"
#include "profiles/template.h"
#include "state/utils.h"
#include "support/scoped_env.h"
#include "support/temp_state.h"

#include <QCoreApplication>
#include <QCoroTask>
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

} // namespace

class TunnelUnprivilegedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tunWithoutCapabilityIsRefused() {
        QVERIFY(!host::core_launch::childGetsNetAdmin());
        test::TempState state;
        host::NativeChannelHandler::registerWith(MethodChannel::native());
        {
            // Installed where pkexec cannot be found: the profile allows no authorisation.
            QTemporaryDir empty;
            const test::ScopedEnv noTools("PATH", empty.path().toUtf8());
            QCOMPARE(callText(QStringLiteral("installProfile")), QStringLiteral("true"));
        }

        const auto config = buildTemplate(std::nullopt, QStringLiteral("127.0.0.1:%1").arg(getUnusedPort()),
                                          uuidWithoutBash(), ClashModeType::rules, false, true, IPRoute::none,
                                          nlohmann::ordered_json::array(), false);
        const QString reply =
            callText(QStringLiteral("startCore"),
                     QVariantMap{{QStringLiteral("config"), QString::fromStdString(config.dump())}});
        QVERIFY2(
            reply.startsWith(QLatin1String("Failed to load profile: TUN needs the CAP_NET_ADMIN capability")),
            qPrintable(reply));
        QCOMPARE(host::TunnelConnection::shared()->corePid(), 0);
        QCOMPARE(callText(QStringLiteral("check_network_is_running")), QStringLiteral("stopped"));
        QVERIFY(!QFile::exists(host::TunnelConnection::pidFilePath()));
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
