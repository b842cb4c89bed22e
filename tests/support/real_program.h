// The real Ardo_VPN started as a desktop starts it (its own start-up, a fresh home,
// English, the accessibility bus up first) with a stand-in status-notifier panel on the
// session bus, driven only from outside: over the accessibility bus as a screen reader
// would, and through the panel's copy of the tray menu.
#pragma once

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace ardo::test {

class RealProgram {
public:
    RealProgram() {
        for (const char *dir : {"home", "config", "data", "cache", "runtime"})
            QDir(m_home.path()).mkpath(QLatin1String(dir));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")), QFileDevice::Permissions(0x7700));
    }
    ~RealProgram() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        m_panel.closeWriteChannel();
        if (!m_panel.waitForFinished(5000))
            m_panel.kill();
    }

    // The fresh home's folder `dir` (home, config, data, cache or runtime).
    QString folder(const char *dir) const { return m_home.filePath(QLatin1String(dir)); }
    QString homePath() const { return m_home.path(); }

    // Starts the panel, then the program with `args`; empty when the program's tray
    // icon registered with the panel, else why not.
    QString start(const QStringList &args) {
        m_panel.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(ARDO_SOURCE_DIR "/tests/support/tray_host.py")});
        if (!QTest::qWaitFor([this] { return m_panel.canReadLine(); }, 10000) ||
            m_panel.readLine().trimmed() != "ready")
            return QStringLiteral("the stand-in panel did not start");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder("data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), folder("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder("runtime"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LANGUAGE"));
        // The accessibility bus is up before the program, as a desktop starts it at login.
        QProcess a11y;
        a11y.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QStringLiteral("org.a11y.Bus"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/a11y/bus"), QStringLiteral("--method"),
                    QStringLiteral("org.a11y.Bus.GetAddress")});
        if (!a11y.waitForFinished(30000) || a11y.exitCode() != 0)
            return QStringLiteral("the accessibility bus did not start");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(ARDO_PROGRAM), args);
        if (!process.waitForStarted())
            return QStringLiteral("the program did not start");
        if (!QTest::qWaitFor([this] { return m_panel.canReadLine(); }, 30000) ||
            !m_panel.readLine().startsWith("registered "))
            return QStringLiteral("the program's tray icon did not register");
        return {};
    }

    // Runs the accessibility probe on the program; true when it succeeded.
    bool probe(const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral(ARDO_SOURCE_DIR "/tests/support/atspi/atspi_probe.py"),
                            args.first(), QString::number(process.processId())} +
                    args.mid(1));
        // The test's own servers answer from this event loop meanwhile.
        return QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 90000) &&
               p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool press(const QString &name, const QString &role, int seconds = 15) {
        return probe({QStringLiteral("press"), name, QStringLiteral("--role"), role,
                      QStringLiteral("--timeout"), QString::number(seconds)});
    }
    bool shown(const QString &name, const QString &role, int seconds = 15) {
        return probe({QStringLiteral("wait"), name, QStringLiteral("--role"), role,
                      QStringLiteral("--timeout"), QString::number(seconds)});
    }

    // One command to the stand-in panel, and its answer.
    QByteArray panel(const QByteArray &command) {
        m_panel.write(command + '\n');
        if (!QTest::qWaitFor([this] { return m_panel.canReadLine(); }, 10000))
            return {};
        return m_panel.readLine().trimmed();
    }
    // Exit in the tray menu; true when the program then ended by itself with code 0.
    bool exitFromTray() {
        return panel("click Exit") == "clicked" &&
               QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, 30000) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Cores started for this program: their command lines name its fresh home.
    int cores() const {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), m_home.path()});
        pgrep.waitForFinished(10000);
        return int(pgrep.readAllStandardOutput().count('\n'));
    }

    // The engine's complaints on the program's standard error so far.
    QStringList qmlWarnings() {
        m_errors += QString::fromUtf8(process.readAllStandardError());
        const QRegularExpression qmlWarning(
            QStringLiteral(R"((qrc:|\.qml:\d+|TypeError|ReferenceError|Unable to assign|QML \w+:))"));
        QStringList warnings;
        for (const QString &line : m_errors.split(QLatin1Char('\n')))
            if (qmlWarning.match(line).hasMatch())
                warnings << line;
        return warnings;
    }

    QProcess process;

private:
    QTemporaryDir m_home;
    QProcess m_panel;
    QString m_errors;
};

} // namespace ardo::test
