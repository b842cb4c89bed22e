// The Linux stand-in for the system's VPN connection and its packet-tunnel
// extension: it runs the sing-box core as a child process of the host program and
// reports the connection status from the process and the core's control API.
//
// Decisions kept here so that every caller sees the same behaviour:
// - Configuration hand-over: the text goes to the core on its standard input
//   ("run -c stdin"); it never touches the disk and no other process can read it.
// - Privilege: a TUN inbound needs CAP_NET_ADMIN. When the core would get it by
//   itself it is started directly: the host runs as root or holds it as an ambient
//   capability, or the core carries it as a file capability this user may execute
//   (the installed package: members of the ardo-vpn group, settings/install_layout.h).
//   Otherwise, when the installed tunnel profile allows it, the core is started
//   through /usr/bin/pkexec, so the system's own authorisation (polkit) asks the user
//   and the core runs as the user with only CAP_NET_ADMIN added: an installed program
//   has pkexec run its fixed helper (/usr/lib/ardo-vpn/tun-start, the one program the
//   package's polkit action names), a build tree has it run /usr/bin/setpriv. A core
//   that an account other than root could replace is never elevated (replaceableBy).
//   Without any of these, a start with TUN is refused with a clear message. An
//   installed core this user may not execute (outside the group) is always started
//   through the helper. The kernel clears the parent-death signal when it runs a
//   program with file capabilities, so such a core outlives a crashed front-end until
//   the next start ends it (see "No orphan").
// - System proxy: the core's set_system_proxy needs gsettings or kwriteconfig and
//   refuses to run as root without SUDO_USER. Where it cannot work it is dropped from
//   the mixed inbound before the start (and once more after a start that failed on
//   it); the local mixed inbound stays up and the user is told through a notice.
// - No orphan: the child gets PR_SET_PDEATHSIG (SIGTERM) against the main thread,
//   its pid is kept in a pid file, and a start first ends a core left by a crashed
//   run (through a pidfd, after checking /proc/PID/exe and its command line).
// - One core per state directory: the start takes the group directory's core lock
//   (core_lock.h) and keeps it until the core has ended. When another live front-end
//   holds it, the start is refused; its core is never taken for a leftover.
// - The core's output goes to core.log in the group directory, rotated to core.log.1
//   at kLogBound bytes, so at most twice that is kept on disk.
#pragma once

#include "linux/core_lock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

namespace ardo::host {

// The connection states of the system's VPN connection, in its order.
enum class TunnelStatus { invalid, disconnected, connecting, connected, reasserting, disconnecting };

// How a core that needs CAP_NET_ADMIN gets it (recorded when the profile is installed).
enum class Authorisation { none, pkexec };

// A failure of the tunnel service; what() is the description the channel replies with.
class TunnelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TunnelConnection : public QObject {
    Q_OBJECT
public:
    // The one connection of the process; must first be used on the main thread,
    // whose lifetime bounds the core's (parent-death signal).
    static TunnelConnection *shared();
    ~TunnelConnection() override;

    TunnelStatus status() const { return m_status; }
    // The running core's process id; 0 when none runs.
    qint64 corePid() const;

    // Starts the core with the option "Config" (the configuration text). Completes
    // when the core's control API answers, or after kStartWait while it still loads;
    // throws TunnelError with the core's own error text when it exits first.
    QCoro::Task<> startTunnel(QVariantMap options, Authorisation authorisation);
    // Asks the core to end (SIGTERM); the status becomes disconnecting, then
    // disconnected when the process has ended.
    void stopTunnel();
    // Ends the core at once (SIGKILL) and waits until the process is reaped.
    QCoro::Task<> killCore();
    // At the program's start: gives the desktop's proxy back where a run that was
    // killed together with its core left it pointing at that core's port.
    QCoro::Task<> repairDesktopProxy();

    static QString pidFilePath();
    static QString logFilePath();
    static constexpr qint64 kLogBound = qint64(1024) * 1024; // bytes
    static constexpr std::chrono::milliseconds kStartWait{30000};

Q_SIGNALS:
    void statusChanged(ardo::host::TunnelStatus status);

private:
    TunnelConnection();
    void setStatus(TunnelStatus status);
    QCoro::Task<bool> launch(QByteArray config, bool viaPkexec);
    QCoro::Task<> probeControlApi(quint64 generation, QString controller, QString secret);
    QCoro::Task<> waitDisconnected(std::chrono::milliseconds limit);
    void appendOutput(const QByteArray &data);
    void onFinished(QProcess *process, int exitCode, QProcess::ExitStatus exitStatus);

    TunnelStatus m_status = TunnelStatus::disconnected;
    QPointer<QProcess> m_process;
    quint64 m_generation = 0;
    QByteArray m_tail; // the core's latest output, for its error text
    QString m_logPath;
    QString m_exitText;
    bool m_viaPkexec = false;
    bool m_watchOutput = false;
    int m_desktopProxyPort = 0; // the mixed port the running core pointed the desktop at
    CoreLock m_lock;            // held from a start until its core has ended
};

// What the start decides from the configuration and the environment; exposed so that
// the rules can be tested without a core.
namespace core_launch {

// The text after "FATAL" of the core's last fatal line; empty when there is none.
QString fatalText(const QByteArray &output);
// True when the configuration has a TUN inbound.
bool needsTun(const nlohmann::ordered_json &config);
// True when a child started now would hold CAP_NET_ADMIN.
bool childGetsNetAdmin();
// True when /usr/bin/pkexec and what it is to run (the installed helper, or
// /usr/bin/setpriv for a build tree) exist, so that a start can ask the system to
// grant the core CAP_NET_ADMIN.
bool pkexecUsable();
// True when the core's set_system_proxy can work in this environment.
bool systemProxyUsable(const QProcessEnvironment &env);
// Removes set_system_proxy from every inbound; true when one had it.
bool dropSystemProxy(nlohmann::ordered_json &config);
// Appends to the log file at path, moving a file that would grow beyond bound to
// path + ".1" first, so that at most twice the bound is kept. New files are 0600; a
// symbolic link at path is not followed (nothing is written).
void appendToLog(const QString &path, const QByteArray &data, qint64 bound);
// A process's start time in clock ticks after boot (field 22 of /proc/PID/stat), or
// -1 when it cannot be read.
qint64 processStartTime(qint64 pid);
// The pid file's text for a core just started: its pid and start time, so that a
// later run can tell it from a process that reused the number.
QByteArray pidFileText(qint64 pid);
struct RecordedCore {
    qint64 pid = 0;        // 0: none
    qint64 startTime = -1; // -1: not recorded (an older version's file)
};
RecordedCore recordedCore(const QString &pidFile);
// Whether the pid file names this user's core, still running.
bool leftoverCoreRuns(const QString &pidFile, const QString &corePath);
// Ends a core left by a crashed run, named by the pid file, once its identity is
// confirmed; true when one was found and ended. The caller holds the core lock, so
// no live front-end owns that core. The process is pinned by a pidfd before it is
// checked, so the signals cannot reach another process that reused the number.
QCoro::Task<bool> endLeftoverCore(QString pidFile, QString corePath);

} // namespace core_launch

} // namespace ardo::host
