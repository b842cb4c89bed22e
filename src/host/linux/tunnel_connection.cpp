#include "linux/tunnel_connection.h"

#include "base/json_members.h"
#include "base/kept_until_exit.h"
#include "base/logger.h"
#include "base/simple_mutex.h"
#include "l10n/app_localizations.h"
#include "linux/desktop_proxy.h"
#include "linux/elevated_core.h"
#include "net/loopback_client.h"
#include "platform/app_paths.h"
#include "platform/child_process.h"
#include "platform/unique_fd.h"
#include "profiles/template.h"
#include "settings/core_path.h"
#include "state/notice_service.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>

#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/pidfd.h>
#include <unistd.h>

namespace ardo::host {

using ojson = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype kTailBound = qsizetype(16) * 1024;
constexpr auto kProbeInterval = 10ms;
constexpr int kCapNetAdmin = 12;
constexpr char kPkexec[] = "/usr/bin/pkexec";
constexpr char kSetpriv[] = "/usr/bin/setpriv";

const QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString noPrivilegeText() {
    return QStringLiteral("TUN needs the CAP_NET_ADMIN capability, which the core would not have: turn TUN "
                          "off, run Ardo-VPN with that capability, join the ardo-vpn group of the installed "
                          "package, or install pkexec (polkit) so that the system can grant it");
}

QString systemProxyNotice() {
    return QStringLiteral("The system proxy could not be set on this desktop; the local HTTP/SOCKS proxy "
                          "listens on 127.0.0.1:%1")
        .arg(kMixedInboundPort);
}

// One "Cap...:" line of /proc/self/status as a bit set.
quint64 capabilitySet(const QByteArray &status, const QByteArray &name) {
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

// Alive and not a zombie waiting for a parent that is not us.
bool processAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

// The real user id of a process, from the "Uid:" line of /proc/PID/status; -1 when
// it cannot be read. Readable for every process, even one holding capabilities.
qint64 processRealUid(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const qint64 uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

// The process is this user's sing-box core running a configuration, started at
// `startTime` when that is known. A core holding CAP_NET_ADMIN hides its /proc/PID/exe
// from an ordinary user (and its files then belong to root), so it is recognised by
// what stays readable: its real user, its start time (a reused number starts later)
// and its command line. Without a recorded start time (a pid file of an older
// version) the executable itself is compared, as that version did.
bool isCoreProcess(qint64 pid, const QString &corePath, qint64 startTime) {
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    const QString core = QFileInfo(corePath).canonicalFilePath();
    if (core.isEmpty() || processRealUid(pid) != qint64(getuid()))
        return false;
    QFile cmdline(proc + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (!args.contains("run"))
        return false;
    if (startTime >= 0)
        return core_launch::processStartTime(pid) == startTime &&
               QFileInfo(QFile::decodeName(args.value(0))).canonicalFilePath() == core;
    return QFile::symLinkTarget(proc + QStringLiteral("/exe")) == core;
}

QString controllerOf(const ojson &config, std::string_view key) {
    const ojson *api = json::memberAt(config, {"experimental", "clash_api"});
    return api ? json::textOr(*api, key) : QString();
}

// A pidfd turns readable when its process has ended.
QCoro::Task<bool> pidfdExited(int pidfd, std::chrono::milliseconds limit) {
    pollfd ready{pidfd, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0)
        co_return true;
    QSocketNotifier notifier(qintptr(pidfd), QSocketNotifier::Read);
    // Relayed through a public signal: the notifier's own is private, and awaiting a
    // private signal directly binds a reference to its null tag argument.
    Completion exited;
    QObject::connect(&notifier, &QSocketNotifier::activated, &exited, [&exited] { exited.complete(); });
    const auto fired = co_await qCoro(&exited, &Completion::completed, limit);
    co_return fired.has_value();
}

QString anotherFrontEndText(qint64 holder) {
    const QString who = holder > 0 ? QStringLiteral("another Ardo-VPN front-end (process %1)").arg(holder)
                                   : QStringLiteral("another Ardo-VPN front-end");
    return who + QStringLiteral(" is running the core of this state directory; disconnect it first, or give "
                                "ardoctl a state directory of its own with --state");
}

} // namespace

namespace core_launch {

QString fatalText(const QByteArray &output) {
    static const QRegularExpression ansi(QStringLiteral("\x1b\\[[0-9;]*m"));
    static const QRegularExpression elapsed(QStringLiteral("^\\[\\d+\\]"));
    const QList<QByteArray> lines = output.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = QString::fromUtf8(*it);
        line.remove(ansi);
        const qsizetype at = line.indexOf(QLatin1String("FATAL"));
        if (at < 0)
            continue;
        QString rest = line.mid(at + 5);
        rest.remove(elapsed);
        return rest.trimmed();
    }
    return {};
}

bool needsTun(const ojson &config) {
    const auto inbounds = config.find("inbounds");
    if (inbounds == config.end() || !inbounds->is_array())
        return false;
    for (const ojson &inbound : *inbounds) {
        if (json::textOr(inbound, "type") == QLatin1String("tun"))
            return true;
    }
    return false;
}

bool childGetsNetAdmin() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    const quint64 bit = quint64(1) << kCapNetAdmin;
    // Root's child gains every capability of the bounding set at exec; anyone else's
    // only what is ambient.
    if (geteuid() == 0)
        return capabilitySet(text, "CapBnd") & bit;
    return capabilitySet(text, "CapAmb") & bit;
}

bool pkexecUsable() {
    // Absolute paths: a program found on PATH could be anyone's.
    const char *elevated = settings::installed() ? settings::kInstalledTunStart : kSetpriv;
    return ::access(kPkexec, X_OK) == 0 && ::access(elevated, X_OK) == 0;
}

bool systemProxyUsable(const QProcessEnvironment &env) {
    if (geteuid() == 0 && env.value(QStringLiteral("SUDO_USER")).isEmpty())
        return false;
    const QStringList path = env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char *tool : {"gsettings", "kwriteconfig5", "kwriteconfig6"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(tool), path).isEmpty())
            return true;
    }
    return false;
}

bool dropSystemProxy(ojson &config) {
    bool dropped = false;
    auto inbounds = config.find("inbounds");
    if (inbounds == config.end() || !inbounds->is_array())
        return false;
    for (ojson &inbound : *inbounds) {
        if (!inbound.is_object() || !inbound.contains("set_system_proxy"))
            continue;
        dropped = dropped || inbound["set_system_proxy"] == true;
        inbound.erase("set_system_proxy");
    }
    return dropped;
}

void appendToLog(const QString &path, const QByteArray &data, qint64 bound) {
    if (QFileInfo(path).size() + data.size() > bound) {
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    // The core may run as root: a link planted at the log's name must not carry its
    // output into another file. New files are private from their first byte.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        logWarning() << "core log not written:" << path << std::strerror(errno);
        return;
    }
    QFile log;
    if (log.open(fd, QIODevice::Append, QFileDevice::AutoCloseHandle))
        log.write(data.right(bound)); // a single chunk never exceeds the bound either
    else
        ::close(fd);
}

qint64 processStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces; the fields after it start with the state.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int kStartTimeAfterName = 22 - 3; // field 22, counted from field 3
    bool ok = false;
    const qint64 ticks = fields.value(kStartTimeAfterName).toLongLong(&ok);
    return ok ? ticks : -1;
}

QByteArray pidFileText(qint64 pid) {
    return QByteArray::number(pid) + ' ' + QByteArray::number(processStartTime(pid)) + '\n';
}

RecordedCore recordedCore(const QString &pidFile) {
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = file.read(64).simplified().split(' ');
    bool ok = false;
    const qint64 pid = parts.value(0).toLongLong(&ok);
    if (!ok || pid <= 1 || pid == QCoreApplication::applicationPid())
        return {};
    bool timeOk = false;
    const qint64 startTime = parts.value(1).toLongLong(&timeOk);
    return {pid, timeOk ? startTime : -1};
}

bool leftoverCoreRuns(const QString &pidFile, const QString &corePath) {
    const RecordedCore recorded = recordedCore(pidFile);
    return recorded.pid > 0 && processAlive(recorded.pid) &&
           isCoreProcess(recorded.pid, corePath, recorded.startTime);
}

QCoro::Task<bool> endLeftoverCore(QString pidFile, QString corePath) {
    const RecordedCore recorded = recordedCore(pidFile);
    const qint64 pid = recorded.pid;
    QFile::remove(pidFile);
    if (pid == 0)
        co_return false;
    const UniqueFd pinned{::pidfd_open(pid_t(pid), 0)};
    const int pidfd = pinned.fd;
    if (pidfd < 0)
        co_return false; // gone already
    if (!processAlive(pid) || !isCoreProcess(pid, corePath, recorded.startTime))
        co_return false;
    logInfo() << "ending a core left by an earlier run, pid" << pid;
    for (int signal : {SIGTERM, SIGKILL}) {
        if (::pidfd_send_signal(pidfd, signal, nullptr, 0) != 0)
            co_return errno == ESRCH; // it ended on its own meanwhile
        if (co_await pidfdExited(pidfd, 2s))
            co_return true;
    }
    co_return true;
}

} // namespace core_launch

TunnelConnection *TunnelConnection::shared() {
    static QPointer<TunnelConnection> connection;
    if (!connection) {
        connection = new TunnelConnection;
        // Destroyed with the application object, on the main thread, ending the core.
        connection->setParent(QCoreApplication::instance());
    }
    return connection;
}

TunnelConnection::TunnelConnection() = default;

TunnelConnection::~TunnelConnection() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
        QFile::remove(pidFilePath());
    }
}

qint64 TunnelConnection::corePid() const {
    return m_process && m_process->state() == QProcess::Running ? m_process->processId() : 0;
}

QString TunnelConnection::pidFilePath() {
    return paths::groupDir() + QStringLiteral("/core.pid");
}

QString TunnelConnection::logFilePath() {
    return paths::groupDir() + QStringLiteral("/core.log");
}

void TunnelConnection::setStatus(TunnelStatus status) {
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

QCoro::Task<> TunnelConnection::startTunnel(QVariantMap options, Authorisation authorisation) {
    // The parent-death signal follows the thread that forks the core; only the main
    // thread lives as long as the program.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw TunnelError("the tunnel must be started from the main thread");

    if (m_process) {
        stopTunnel();
        co_await waitDisconnected(std::chrono::seconds(3));
        co_await killCore();
    }
    // Whatever ends this start without a running core gives the lock back.
    struct LockGuard {
        TunnelConnection *connection;
        ~LockGuard() {
            if (!connection->m_process)
                connection->m_lock.release();
        }
    } lockGuard{this};
    qint64 holder = 0;
    if (!m_lock.acquire(CoreLock::path(), &holder))
        throw TunnelError(anotherFrontEndText(holder).toStdString());

    const QString corePath = settings::corePath();
    if (corePath.isEmpty())
        throw TunnelError("the sing-box core was not found (set ARDO_CORE_PATH)");
    co_await core_launch::endLeftoverCore(pidFilePath(), corePath);
    // A leftover that had to be killed could not give the desktop's proxy back.
    if (const int port = desktop_proxy::remembered(); port > 0 && !m_process)
        co_await desktop_proxy::restore(port);

    const QString text = options.value(QStringLiteral("Config")).toString();
    // A text that is not JSON goes to the core unchanged; its own error is the answer.
    ojson config = ojson::parse(text.toStdString(), nullptr, false);
    const bool parsed = !config.is_discarded() && config.is_object();

    const bool tunWithoutRights = parsed && core_launch::needsTun(config) &&
                                  !core_launch::childGetsNetAdmin() &&
                                  !core_launch::fileCapabilityGrantsNetAdmin(corePath);
    const bool notRunnable =
        settings::installed() && ::access(QFile::encodeName(corePath).constData(), X_OK) != 0;
    const bool viaPkexec = tunWithoutRights || notRunnable;
    if (viaPkexec) {
        QStringList elevated{corePath};
        if (settings::installed())
            elevated << QString::fromLatin1(settings::kInstalledTunStart);
        for (const QString &program : elevated) {
            if (const QString weak = core_launch::replaceableBy(program); !weak.isEmpty()) {
                logWarning() << "not elevated: an account other than root could replace" << weak;
                throw TunnelError(appLocalizations().tunCoreReplaceable().arg(program).toStdString());
            }
        }
        if (authorisation != Authorisation::pkexec || !core_launch::pkexecUsable())
            throw TunnelError(noPrivilegeText().toStdString());
    }

    bool proxyDropped = false;
    if (parsed && !core_launch::systemProxyUsable(QProcessEnvironment::systemEnvironment()))
        proxyDropped = core_launch::dropSystemProxy(config);
    m_desktopProxyPort = parsed && !proxyDropped ? desktop_proxy::requestedPort(config) : 0;
    const QString controller = parsed ? controllerOf(config, "external_controller") : QString();
    const QString secret = parsed ? controllerOf(config, "secret") : QString();

    for (int attempt = 0;; ++attempt) {
        const QByteArray payload = proxyDropped ? QByteArray::fromStdString(config.dump()) : text.toUtf8();
        if (!co_await launch(payload, viaPkexec))
            throw TunnelError(m_exitText.toStdString());
        const quint64 generation = ++m_generation;
        m_watchOutput = controller.isEmpty(); // without a control API, the core's own report
        setStatus(TunnelStatus::connecting);
        if (!m_watchOutput)
            probeControlApi(generation, controller, secret);

        const auto deadline = std::chrono::steady_clock::now() + kStartWait;
        while (m_status == TunnelStatus::connecting && generation == m_generation) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                break;
            co_await qCoro(this, &TunnelConnection::statusChanged, left);
        }
        if (m_status == TunnelStatus::connected || m_status == TunnelStatus::connecting) {
            desktop_proxy::remember(m_desktopProxyPort);
            if (proxyDropped)
                showSnack(systemProxyNotice(), false, true);
            co_return;
        }
        if (m_status == TunnelStatus::disconnecting)
            throw TunnelError("the start was cancelled by a stop");
        // The core refused. When it refused only the system proxy, once more without it.
        if (attempt == 0 && parsed && !proxyDropped &&
            m_exitText.contains(QLatin1String("set system proxy")) && core_launch::dropSystemProxy(config)) {
            proxyDropped = true;
            m_desktopProxyPort = 0;
            continue;
        }
        throw TunnelError(m_exitText.toStdString());
    }
}

QCoro::Task<bool> TunnelConnection::launch(QByteArray config, bool viaPkexec) {
    const QString dir = paths::groupDir();
    const QString core = QFileInfo(settings::corePath()).canonicalFilePath();
    const QStringList coreArgs{QStringLiteral("run"),
                               QStringLiteral("-c"),
                               QStringLiteral("stdin"),
                               QStringLiteral("-D"),
                               dir,
                               QStringLiteral("--disable-color")};
    QString program = core;
    QStringList args = coreArgs;
    m_viaPkexec = viaPkexec;
    if (viaPkexec) {
        program = QString::fromLatin1(kPkexec);
        if (settings::installed()) {
            // The helper adds only what is fixed: the installed core and these arguments.
            args = QStringList{QString::fromLatin1(settings::kInstalledTunStart), dir};
        } else {
            // pkexec asks the system (polkit) and runs setpriv as root, which returns to
            // this user with CAP_NET_ADMIN as its only addition before running the core.
            args = QStringList{QString::fromLatin1(kSetpriv),
                               QStringLiteral("--reuid=%1").arg(getuid()),
                               QStringLiteral("--regid=%1").arg(getgid()),
                               QStringLiteral("--init-groups"),
                               QStringLiteral("--inh-caps=+net_admin"),
                               QStringLiteral("--ambient-caps=+net_admin"),
                               QStringLiteral("--pdeathsig=TERM"),
                               QStringLiteral("--"),
                               core} +
                   coreArgs;
        }
    }

    m_tail.clear();
    m_exitText.clear();
    // Worked out once per run: the output arrives in many small chunks.
    m_logPath = logFilePath();
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(dir);
    endWithParent(*process);
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { appendOutput(process->readAllStandardOutput()); });
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) { onFinished(process, code, status); });
    m_process = process;

    if (!co_await qCoro(process).start(program, args)) {
        m_exitText = QStringLiteral("the core could not be started: ") + process->errorString();
        m_process = nullptr;
        process->deleteLater();
        setStatus(TunnelStatus::disconnected);
        co_return false;
    }
    {
        QSaveFile pidFile(pidFilePath());
        if (pidFile.open(QIODevice::WriteOnly)) {
            pidFile.setPermissions(kPrivateFile);
            pidFile.write(core_launch::pidFileText(process->processId()));
            pidFile.commit();
        }
    }
    process->write(config);
    process->closeWriteChannel();
    logInfo() << "core started, pid" << process->processId();
    co_return true;
}

QCoro::Task<> TunnelConnection::probeControlApi(quint64 generation, QString controller, QString secret) {
    // Nobody waits for the probe; a process may end while it still waits for the core.
    co_await KeptUntilExit{};
    LoopbackClient client;
    const QUrl url(QStringLiteral("http://") + controller + QStringLiteral("/version"));
    while (generation == m_generation && m_status == TunnelStatus::connecting) {
        QNetworkRequest request(url);
        request.setTransferTimeout(2000);
        if (!secret.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + secret.toUtf8());
        const LoopbackReply reply = co_await client.send(request);
        if (generation != m_generation || m_status != TunnelStatus::connecting)
            co_return;
        if (reply.status == 200) {
            logInfo() << "core answers on its control API";
            setStatus(TunnelStatus::connected);
            co_return;
        }
        // A refused request on loopback costs next to nothing; a long pause here would
        // be most of a connect's time.
        co_await QCoro::sleepFor(kProbeInterval);
    }
}

void TunnelConnection::stopTunnel() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    setStatus(TunnelStatus::disconnecting);
    m_process->terminate();
}

QCoro::Task<> TunnelConnection::killCore() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        co_return;
    m_process->kill();
    co_await waitDisconnected(std::chrono::seconds(5));
}

QCoro::Task<> TunnelConnection::waitDisconnected(std::chrono::milliseconds limit) {
    // The process object is deleted once it has finished, so the wait is on this
    // object's status, not on the process.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_status != TunnelStatus::disconnected) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            break;
        co_await qCoro(this, &TunnelConnection::statusChanged, left);
    }
}

void TunnelConnection::appendOutput(const QByteArray &data) {
    m_tail += data;
    if (m_tail.size() > kTailBound)
        m_tail = m_tail.right(kTailBound);
    if (m_watchOutput && m_status == TunnelStatus::connecting && m_tail.contains("sing-box started"))
        setStatus(TunnelStatus::connected);

    core_launch::appendToLog(m_logPath, data, kLogBound);
}

void TunnelConnection::onFinished(QProcess *process, int exitCode, QProcess::ExitStatus exitStatus) {
    process->deleteLater();
    if (process != m_process)
        return;
    appendOutput(process->readAllStandardOutput());
    m_exitText = core_launch::fatalText(m_tail);
    if (m_exitText.isEmpty()) {
        if (m_viaPkexec && (exitCode == 126 || exitCode == 127))
            m_exitText = QStringLiteral("the system did not authorise the TUN interface");
        else if (exitStatus == QProcess::CrashExit)
            m_exitText = QStringLiteral("the core ended by a signal");
        else
            m_exitText = QStringLiteral("the core exited with code %1").arg(exitCode);
    }
    // Its text stays out of the shared log: it may quote the configuration.
    logInfo() << "core ended, exit code" << exitCode;
    m_process = nullptr;
    QFile::remove(pidFilePath());
    m_lock.release();
    // After a clean stop the core has put the desktop's proxy back already; after a
    // kill or a crash this does, within the time the tools take.
    if (const int port = std::exchange(m_desktopProxyPort, 0); port > 0)
        desktop_proxy::restore(port);
    setStatus(TunnelStatus::disconnected);
}

QCoro::Task<> TunnelConnection::repairDesktopProxy() {
    // What a run killed together with its core left: the desktop still points at a
    // port nobody serves. A core of that run still running gives it back itself.
    const int port = desktop_proxy::remembered();
    if (port == 0 || m_process || core_launch::leftoverCoreRuns(pidFilePath(), settings::corePath()))
        co_return;
    co_await desktop_proxy::restore(port);
}

} // namespace ardo::host
