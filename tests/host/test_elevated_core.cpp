// The checks made before a core is run with CAP_NET_ADMIN: who could replace it (the
// file or a folder above it), and whether its file capability grants the right by
// itself. Real files, owners and capabilities (the test runs as root).
#include "linux/elevated_core.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ardo::host;

namespace {

constexpr uid_t kSomeoneElse = 65534; // nobody

bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class ElevatedCoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_root; // 0700, root's, in the sticky /tmp

private Q_SLOTS:
    void initTestCase() { QCOMPARE(geteuid(), uid_t(0)); }

    // A layout below the root folder: "dir/core" with the folder's and file's mode and
    // owner; the answer names the part another account could change.
    void replaceableBy_data() {
        QTest::addColumn<int>("dirMode");
        QTest::addColumn<uid_t>("dirOwner");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<uid_t>("fileOwner");
        QTest::addColumn<QString>("answer"); // "", "dir" or "dir/core"
        QTest::newRow("root's alone") << 0755 << uid_t(0) << 0755 << uid_t(0) << "";
        QTest::newRow("read-only for root too") << 0555 << uid_t(0) << 0555 << uid_t(0) << "";
        QTest::newRow("file of another account") << 0755 << uid_t(0) << 0755 << kSomeoneElse << "dir/core";
        QTest::newRow("file the group may write") << 0755 << uid_t(0) << 0775 << uid_t(0) << "dir/core";
        QTest::newRow("file everyone may write") << 0755 << uid_t(0) << 0757 << uid_t(0) << "dir/core";
        QTest::newRow("folder of another account") << 0755 << kSomeoneElse << 0755 << uid_t(0) << "dir";
        QTest::newRow("folder the group may write") << 0775 << uid_t(0) << 0755 << uid_t(0) << "dir";
        QTest::newRow("folder everyone may write") << 0777 << uid_t(0) << 0755 << uid_t(0) << "dir";
        QTest::newRow("sticky folder everyone may write") << 01777 << uid_t(0) << 0755 << uid_t(0) << "";
    }
    void replaceableBy() {
        QFETCH(int, dirMode);
        QFETCH(uid_t, dirOwner);
        QFETCH(int, fileMode);
        QFETCH(uid_t, fileOwner);
        QFETCH(QString, answer);
        QTemporaryDir base(m_root.filePath(QStringLiteral("case")));
        const QString dir = base.filePath(QStringLiteral("dir"));
        const QString core = dir + QStringLiteral("/core");
        QVERIFY(QDir().mkpath(dir));
        QFile file(core);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray dirPath = QFile::encodeName(dir), corePath = QFile::encodeName(core);
        QVERIFY(::chown(corePath.constData(), fileOwner, 0) == 0 &&
                ::chmod(corePath.constData(), fileMode) == 0);
        QVERIFY(::chown(dirPath.constData(), dirOwner, 0) == 0 && ::chmod(dirPath.constData(), dirMode) == 0);

        const QString expected = answer.isEmpty() ? QString() : base.filePath(answer);
        QCOMPARE(core_launch::replaceableBy(core), expected);
        // Through a link another account owns: the program run is the link's target.
        const QString link = base.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(core, link));
        QVERIFY(::lchown(QFile::encodeName(link).constData(), kSomeoneElse, 0) == 0);
        QCOMPARE(core_launch::replaceableBy(link), expected);
        ::chmod(dirPath.constData(), 0755); // for the clean-up
    }

    void missingCoreIsNamed() {
        const QString missing = m_root.filePath(QStringLiteral("missing/core"));
        QCOMPARE(core_launch::replaceableBy(missing), missing);
    }

    // setcap's notation for the core's file capability; only a permitted and effective
    // cap_net_admin on an executable file grants the right at exec.
    void fileCapability_data() {
        QTest::addColumn<QString>("capabilities"); // empty: none
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("grants");
        QTest::newRow("permitted and effective") << "cap_net_admin+ep" << 0750 << true;
        QTest::newRow("among others") << "cap_net_raw,cap_net_admin+ep" << 0750 << true;
        QTest::newRow("permitted only") << "cap_net_admin+p" << 0750 << false;
        QTest::newRow("inheritable only") << "cap_net_admin+ei" << 0750 << false;
        QTest::newRow("another capability") << "cap_net_raw+ep" << 0750 << false;
        QTest::newRow("none") << "" << 0750 << false;
        QTest::newRow("not executable") << "cap_net_admin+ep" << 0640 << false;
    }
    void fileCapability() {
        QFETCH(QString, capabilities);
        QFETCH(int, mode);
        QFETCH(bool, grants);
        const QString core = m_root.filePath(QStringLiteral("capable"));
        QFile::remove(core);
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/true"), core));
        QVERIFY(::chmod(QFile::encodeName(core).constData(), mode) == 0);
        if (!capabilities.isEmpty())
            QVERIFY(run(QStringLiteral("/usr/sbin/setcap"), {capabilities, core}));
        QCOMPARE(core_launch::fileCapabilityGrantsNetAdmin(core), grants);
    }
};

QTEST_GUILESS_MAIN(ElevatedCoreTest)
#include "test_elevated_core.moc"
