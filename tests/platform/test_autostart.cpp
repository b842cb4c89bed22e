// Start at login: the autostart entry's Exec line for awkward program paths, and the
// entry written and removed in the user's autostart folder, as desktops read it.
#include "platform/autostart.h"

#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ardo;

class AutostartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execLine_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/Ardo_VPN"
                               << "/usr/bin/Ardo_VPN --hidden";
        QTest::newRow("a space") << "/opt/Ardo VPN/Ardo_VPN"
                                 << "\"/opt/Ardo VPN/Ardo_VPN\" --hidden";
        // Inside quotes $ and " are escaped with a backslash, which the string type
        // then doubles.
        QTest::newRow("quote and dollar") << "/home/a$b/\"x\"/Ardo_VPN"
                                          << "\"/home/a\\\\$b/\\\\\"x\\\\\"/Ardo_VPN\" --hidden";
        QTest::newRow("a percent sign") << "/home/100%/Ardo_VPN"
                                        << "/home/100%%/Ardo_VPN --hidden";
    }

    void execLine() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(autostart::execLine(program), exec);
    }

    // The switch writes an entry that the freedesktop validator accepts, starting this
    // program hidden, and takes it away again.
    void switchWritesAndRemovesTheEntry() {
        QTemporaryDir config;
        const test::ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString path = config.path() + QStringLiteral("/autostart/ardo-vpn.desktop");
        QCOMPARE(autostart::entryPath(), path);
        QVERIFY(!autostart::isEnabled());

        QVERIFY(autostart::setEnabled(true));
        QVERIFY(autostart::isEnabled());
        QFile entry(path);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY2(text.contains("\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) +
                               " --hidden\n"),
                 text.constData());
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(),
                 "desktop-file-validate is missing (Debian package desktop-file-utils)");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {path});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().trimmed().isEmpty(),
                 "the entry is not valid");

        QVERIFY(autostart::setEnabled(true)); // again: no harm
        QVERIFY(autostart::setEnabled(false));
        QVERIFY(!QFile::exists(path));
        QVERIFY(autostart::setEnabled(false));
    }

    // An autostart "folder" that is a file: reported, not ignored.
    void blockedFolderFails() {
        QTemporaryDir config;
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const test::ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("autostart folder could not be made")));
        QVERIFY(!autostart::setEnabled(true));
        QVERIFY(!autostart::isEnabled());
    }
};

QTEST_GUILESS_MAIN(AutostartTest)
#include "test_autostart.moc"
