// The Debian package as a user gets it: built from this tree (cpack), installed with
// apt, its menu entry, link schemes, icons and metadata as desktops and software
// centres read them; TUN from the installed ardoctl as an ordinary user, once in the
// ardo-vpn group (no prompt: the core's file capability) and once outside it (the
// system's prompt, a pkexec stand-in, runs only the package's helper), in the world of
// tun_world.h; a core that user could replace is never elevated; a purge leaves none of
// the package's files. The package is purged at the end whatever happened.
#include "e2e/tun_world.h"

#include <QImageReader>
#include <QRegularExpression>

#include <grp.h>
#include <sys/stat.h>

using namespace ardo;
using namespace ardo::test;

namespace {

constexpr char kPackage[] = "ardo-vpn";

struct Run {
    int code = -1;
    QByteArray output; // standard output and error
};

Run run(const QString &program, const QStringList &args, int ms = 120000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    p.setProcessEnvironment(env);
    dieWithParent(p);
    p.start(program, args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(5000);
        return {-1, p.readAll() + "\n(timed out)"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

bool packageInstalled() {
    return run(QStringLiteral("dpkg-query"), {"-W", "-f=${Status}", kPackage})
        .output.contains("ok installed");
}

} // namespace

class PackageE2eTest : public TunWorld {
    Q_OBJECT
    QStringList m_installed; // the package's files (not folders), as dpkg lists them
    bool m_groupExisted = false;
    bool m_installing = false; // from the first apt call on, the clean-up purges

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!packageInstalled(), "ardo-vpn is installed already; this test would replace it");
        m_groupExisted = ::getgrnam(kPackage) != nullptr;
        setUpWorld();
        if (QTest::currentTestFailed())
            return;

        // The package `make package` builds, from this build folder.
        const Run cpack = run(QStringLiteral("cpack"),
                              {"--config", QStringLiteral(ARDO_BUILD_DIR "/CPackConfig.cmake"), "-G", "DEB",
                               "-B", m_dir.path()},
                              600000);
        QVERIFY2(cpack.code == 0, cpack.output.constData());
        const QStringList debs = QDir(m_dir.path()).entryList({QStringLiteral("ardo-vpn_*.deb")});
        QCOMPARE(debs.size(), 1);
        m_installing = true;
        const Run install = run(QStringLiteral("apt-get"),
                                {"install", "-y", "--no-install-recommends", m_dir.filePath(debs.first())});
        QVERIFY2(install.code == 0, install.output.constData());
        const Run list = run(QStringLiteral("dpkg-query"), {"-L", kPackage});
        QVERIFY(list.code == 0);
        for (const QByteArray &line : list.output.split('\n')) {
            const QString path = QString::fromUtf8(line.trimmed());
            if (!path.isEmpty() && !QFileInfo(path).isDir())
                m_installed << path;
        }
    }

    void cleanupTestCase() {
        tearDownWorld();
        if (!m_installing)
            return;
        run(QStringLiteral("apt-get"), {"purge", "-y", kPackage}); // nothing when purged already
        // The package leaves its system group behind by design; the test leaves the
        // machine as it found it.
        if (!m_groupExisted && ::getgrnam(kPackage))
            run(QStringLiteral("delgroup"), {"--quiet", "--system", kPackage});
    }

    // Where the files went, with the owners, modes and capability the rights rest on.
    void layoutAndRights_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("capabilities"); // getcap's words, "" for none
        QTest::newRow("program") << "/usr/bin/Ardo_VPN"
                                 << "root" << 0755 << "";
        QTest::newRow("ardoctl") << "/usr/bin/ardoctl"
                                 << "root" << 0755 << "";
        QTest::newRow("core") << "/usr/lib/ardo-vpn/sing-box" << kPackage << 0750 << "cap_net_admin=ep";
        QTest::newRow("TUN start helper") << "/usr/lib/ardo-vpn/tun-start"
                                          << "root" << 0755 << "";
        QTest::newRow("polkit action") << "/usr/share/polkit-1/actions/net.ardovpn.client.policy"
                                       << "root" << 0644 << "";
    }
    void layoutAndRights() {
        QFETCH(QString, path);
        QFETCH(QString, group);
        QFETCH(int, mode);
        QFETCH(QString, capabilities);
        const QFileInfo file(path);
        QVERIFY2(file.exists(), qPrintable(path));
        QCOMPARE(file.ownerId(), uint(0));
        QCOMPARE(file.group(), group);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
        const Run getcap = run(QStringLiteral("/usr/sbin/getcap"), {path});
        QCOMPARE(QString::fromUtf8(getcap.output.trimmed().mid(path.size()).trimmed()), capabilities);
        QVERIFY(m_installed.contains(path));
    }

    // The menu entry, the link schemes through the desktop database, icons, metadata,
    // and dependencies worked out from what the binaries link.
    void desktopIntegration() {
        const QString entry = QStringLiteral("/usr/share/applications/ardo-vpn.desktop");
        const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.code == 0 && validate.output.isEmpty(), validate.output.constData());
        const Run metainfo =
            run(QStringLiteral("appstreamcli"),
                {"validate", "--no-net", "/usr/share/metainfo/net.ardovpn.client.metainfo.xml"});
        QVERIFY2(metainfo.code == 0, metainfo.output.constData());

        // xdg-open hands a link to the default handler of its scheme.
        for (const char *scheme : {"x-scheme-handler/clash", "x-scheme-handler/sing-box"}) {
            const Run handler = run(QStringLiteral("xdg-mime"), {"query", "default", scheme});
            QCOMPARE(handler.output.trimmed(), QByteArray("ardo-vpn.desktop"));
        }
        QFile cache(QStringLiteral("/usr/share/applications/mimeinfo.cache"));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QVERIFY(cache.readAll().contains("x-scheme-handler/clash=ardo-vpn.desktop"));

        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QString icon = QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/ardo-vpn.png").arg(size);
            QImageReader reader(icon);
            QCOMPARE(reader.size(), QSize(size, size));
        }
        QVERIFY(QFile::exists(QStringLiteral("/usr/share/icons/hicolor/scalable/apps/ardo-vpn.svg")));

        const Run depends = run(QStringLiteral("dpkg-query"), {"-W", "-f=${Depends}", kPackage});
        for (const char *library :
             {"libc6", "libqt6core6", "libqt6quick6", "libssl3", "libyaml-0-2", "libcap2-bin"})
            QVERIFY2(depends.output.contains(library), depends.output.constData());
    }

    // A subscription link opened from the browser: xdg-open finds the menu entry by the
    // link's scheme and starts the installed program with the link. A stand-in bound
    // over /usr/bin/Ardo_VPN in a private mount namespace records what it was given.
    void linkFromTheBrowserReachesTheProgram() {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("arguments"));
        const QString standIn = dir.filePath(QStringLiteral("Ardo_VPN"));
        QFile script(standIn);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.part\"\nmv \"%1.part\" \"%1\"\n")
                         .arg(record)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::Permissions(0x7555)));
        const QString link =
            QStringLiteral("clash://install-config?url=http%3A%2F%2F127.0.0.1%3A9%2Fsub%3Ft%3D1#Home");
        const Run open =
            run(QStringLiteral("unshare"),
                {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                 "mount --bind \"$1\" /usr/bin/Ardo_VPN && exec xdg-open \"$2\"", "sh", standIn, link});
        QVERIFY2(open.code == 0, open.output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QFile arguments(record);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(arguments.readAll(), link.toUtf8() + '\n');
    }

    // A member of the group: the core's file capability, no pkexec involved.
    void memberConnectsWithoutPrompt() {
        const group *tunGroup = ::getgrnam(kPackage);
        QVERIFY(tunGroup);
        QVERIFY2(startAsUser(QStringLiteral("/usr/bin/ardoctl"),
                             QStringLiteral("--groups=%1").arg(tunGroup->gr_gid)),
                 frontendErrors().constData());
        checkUserTunnel({});
    }

    // Anyone else: the system's prompt, for the package's helper and the state folder.
    void nonMemberGoesThroughThePrompt() {
        QVERIFY2(startAsUser(QStringLiteral("/usr/bin/ardoctl"), QStringLiteral("--clear-groups")),
                 frontendErrors().constData());
        checkUserTunnel("/usr/lib/ardo-vpn/tun-start " + QFile::encodeName(userState()) + '/');
    }

    // The installed core replaced (for that user alone) by a copy the user owns.
    void replaceableCoreIsRefused() {
        QVERIFY(!startAsUser(QStringLiteral("/usr/bin/ardoctl"), QStringLiteral("--clear-groups"), true));
        QVERIFY(m_frontend->waitEnded());
        const QByteArray errors = m_frontend->errors();
        m_frontend.reset();
        QVERIFY2(
            errors.contains("TUN was not started: the core /usr/lib/ardo-vpn/sing-box could be replaced"),
            errors.constData());
        paths::setStateRoot(userState());
        QFile log(host::TunnelConnection::logFilePath());
        paths::setStateRoot({});
        QVERIFY(!log.open(QIODevice::ReadOnly) || !log.readAll().contains(kStandInRecord));
        const QString changes = networkChanges();
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
    }

    void purgeRemovesEveryFile() {
        QVERIFY(!m_installed.isEmpty());
        const Run purge = run(QStringLiteral("apt-get"), {"purge", "-y", kPackage});
        QVERIFY2(purge.code == 0, purge.output.constData());
        QVERIFY(!packageInstalled());
        QStringList left;
        for (const QString &path : std::as_const(m_installed)) {
            if (QFileInfo::exists(path))
                left << path;
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/lib/ardo-vpn")));
        QVERIFY(!run(QStringLiteral("dpkg-statoverride"), {"--list", "/usr/lib/ardo-vpn/sing-box"})
                     .output.size());
        const Run handler = run(QStringLiteral("xdg-mime"), {"query", "default", "x-scheme-handler/clash"});
        QVERIFY2(handler.output.trimmed().isEmpty(), handler.output.constData());
    }
};

QTEST_GUILESS_MAIN(PackageE2eTest)
#include "test_package_e2e.moc"
