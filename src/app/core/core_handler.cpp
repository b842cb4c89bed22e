/*
 * Starts, stops and watches the core, and reports its status, nodes and traffic through callbacks.
 * init() must run first: it creates the control-API client, checks for a core that already answers
 * and starts coreLoop(). runWithDefaultTemplate() builds the configuration; startCore() hands it
 * to the runner, waits for the core to answer and falls back to stopCore() on failure. Status
 * changes go through updateCoreStatus(), and the loop polls the core only while the status is
 * running. The polling coroutines hold a copy of m_alive, as the handler may be gone after a wait.
 */
#include "core/core_handler.h"

#include "base/constants.h"
#include "base/kept_until_exit.h"
#include "base/logger.h"
#include "core/app_lifecycle.h"
#include "core/runner/assets.h"
#include "l10n/app_localizations.h"
#include "net/loopback_client.h"
#include "profiles/template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

namespace ardo {

CoreHandler::CoreHandler(StatusCallback onStatusChanged, NodesCallback onNodesUpdated,
                         TrafficCallback onTrafficUpdated, TickCallback onTick, QObject *parent)
    : QObject(parent)
    , m_onStatusChanged(std::move(onStatusChanged))
    , m_onNodesUpdated(std::move(onNodesUpdated))
    , m_onTrafficUpdated(std::move(onTrafficUpdated))
    , m_onTick(std::move(onTick)) {}

// Waiting coroutines share this flag through their copies, so they can learn that the handler is
// gone without touching it.
CoreHandler::~CoreHandler() {
    *m_alive = false;
}

QCoro::Task<Result<int>> CoreHandler::init(int port, QString secret) {
    m_secret = secret;
    m_controller = QStringLiteral("127.0.0.1:") + QString::number(port);
    m_clashApi = new ClashApi(port, secret, this);
    m_clashApi->onTrafficUpdated = [this](const TrafficData &t) {
        if (m_onTrafficUpdated)
            m_onTrafficUpdated(t);
    };
    updateCoreStatus(CoreStatus::loading);
    // A core left running by an earlier run answers on the saved port and secret.
    const auto alive = m_alive;
    // If the count is 0 here and startCore() runs during the check, it becomes 1; the two differ
    // and the check's answer is dropped.
    const quint64 startsAndStops = m_startsAndStops;
    const bool running = co_await checkCoreIsRunning(1);
    if (!*alive)
        co_return Result<int>::success(0);
    // A connect may begin while this check waits; its own status is newer than this answer.
    if (startsAndStops == m_startsAndStops)
        updateCoreStatus(running ? CoreStatus::running : CoreStatus::stopped);
    // A failed set-up is already logged and does not fail init(); startCore() tries it again.
    const auto cache = co_await initCoreCache();
    Q_UNUSED(cache);
    coreLoop();
    co_return Result<int>::success(0);
}

QCoro::Task<> CoreHandler::coreLoop() {
    // Polls for the life of the process, so it is still waiting (on its timer or on a
    // request to the core) when the process ends.
    co_await KeptUntilExit{};
    const auto alive = m_alive;
    while (*alive) {
        // Outside the resumed state both the polling and the tick pause, and the loop only waits.
        if (appLifecycleState() == AppLifecycleState::resumed) {
            if (m_coreStatus == CoreStatus::running) {
                // This check is also the traffic poll: each try reads /connections and so feeds
                // the traffic callback.
                const bool running = co_await checkCoreIsRunning(kLivenessTries);
                if (!*alive)
                    co_return;
                if (running) {
                    auto nodes = co_await updateNode();
                    if (!*alive)
                        co_return;
                    // A stop that began during the read ends this core's lists.
                    if (!nodes.isFailure() && m_coreStatus == CoreStatus::running && m_onNodesUpdated)
                        m_onNodesUpdated(*nodes.value);
                } else {
                    updateCoreStatus(CoreStatus::stopped);
                }
            }
            // The tick runs whether or not the core does. A std::exception from it is caught here,
            // since one that escaped would end the loop for good.
            if (m_onTick) {
                try {
                    co_await m_onTick();
                } catch (const std::exception &e) {
                    logError() << "tick failed:" << exceptionText(e);
                }
                if (!*alive)
                    co_return;
            }
        }
        co_await delay();
    }
}

// Takes one successful traffic read as proof that the core runs. Each failed try is followed by a
// delay, the last one too: with tryTimes 1 a silent core costs one read and one delay before the
// answer is false.
QCoro::Task<bool> CoreHandler::checkCoreIsRunning(int tryTimes) {
    const auto alive = m_alive;
    for (int i = 0; i < tryTimes; ++i) {
        const auto r = co_await updateTrafficData();
        if (!*alive)
            co_return false;
        if (!r.isFailure())
            co_return true;
        co_await delay();
        if (!*alive)
            co_return false;
    }
    co_return false;
}

// The new status is stored before the callback runs, so a callback that asks for it or changes it
// again works from the current one. Setting the same status again does nothing, so listeners hear
// of changes only.
void CoreHandler::updateCoreStatus(CoreStatus status) {
    if (status == m_coreStatus)
        return;
    m_coreStatus = status;
    setDirectInboundInUse(status == CoreStatus::running);
    LoopbackClient::forgetCheckedPorts();
    logInfo() << "core status:" << toText(status);
    if (m_onStatusChanged)
        m_onStatusChanged(status);
}

// Needs init() first, which sets the controller address and the secret used here. The mode is also
// kept in m_mode because startCore() sends it again through the control API.
QCoro::Task<> CoreHandler::runWithDefaultTemplate(ClashModeType mode, bool mixed, bool tun, IPRoute ipRoute,
                                                  ojson outbounds, bool fakeIp) {
    m_mode = mode;
    m_config =
        buildTemplate(m_cacheFile, m_controller, m_secret, mode, mixed, tun, ipRoute, outbounds, fakeIp);
    co_await startCore();
}

// Starts the core with the stored m_config and returns normally only once the core has answered
// and the mode request went through. Otherwise it stops the core and rethrows the first error.
QCoro::Task<> CoreHandler::startCore() {
    std::exception_ptr failure;
    ++m_startsAndStops;
    try {
        updateCoreStatus(CoreStatus::loading);
        // A cache problem does not stop the start.
        const auto cache = co_await initCoreCache();
        Q_UNUSED(cache);
        // With the replace handler, bytes that are not valid UTF-8 become the replacement
        // character; the default handler would throw.
        const std::string text = m_config.dump(-1, ' ', false, ojson::error_handler_t::replace);
        if (!m_runner)
            throw APPException(appLocalizations().failedToStartCore());
        logInfo() << "asking the runner to start the core";
        co_await m_runner->startCore(QString::fromStdString(text));
        logInfo() << "the runner started the core";
        if (co_await checkCoreIsRunning(kStartTries)) {
            // The core restores the mode last set through its control API from its
            // cache file, over the configuration's: a mode lent to a payment before a
            // quit or a crash would stay while the window shows another.
            const auto mode = co_await m_clashApi->changeMode(m_mode);
            if (mode.isFailure())
                throw APPException(appLocalizations().failedToStartCore());
            updateCoreStatus(CoreStatus::running);
            co_return;
        }
        throw APPException(appLocalizations().failedToStartCore());
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the error is kept here and the core
        // is stopped after it.
        failure = std::current_exception();
    }
    const auto stopped = co_await stopCore();
    Q_UNUSED(stopped);
    std::rethrow_exception(failure);
}

// Ends in stopped even when the runner throws a std::exception or there is no runner; the error is
// only returned. The loading status keeps coreLoop() from beginning a new poll during the stop.
QCoro::Task<Result<bool>> CoreHandler::stopCore() {
    ++m_startsAndStops;
    updateCoreStatus(CoreStatus::loading);
    std::optional<QString> error;
    try {
        if (m_runner)
            co_await m_runner->stopCore();
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    updateCoreStatus(CoreStatus::stopped);
    if (error)
        co_return Result<bool>::failure(*error, ErrorType::unknow);
    co_return Result<bool>::success(true);
}

// Reports a failure in the Result, so a start can go on. m_cacheFile is set before the copy and
// names the path even when seeding fails.
QCoro::Task<Result<bool>> CoreHandler::initCoreCache() {
    try {
        if (!m_runner)
            throw APPException(QStringLiteral("no core runner"));
        const QString dir = co_await m_runner->getShareDir();
        if (!QDir().mkpath(dir))
            throw APPException(QStringLiteral("cannot create the shared directory"));
        m_cacheFile = dir + QStringLiteral("/cache.db");
        // A file under 10 bytes counts as unusable: one of 9 is replaced by the seed, one of 10 is
        // kept.
        if (!QFileInfo::exists(*m_cacheFile) || getCacheSize() < 10) {
            // QFile::copy does not overwrite, so the old file has to go first.
            QFile::remove(*m_cacheFile);
            if (!QFile::copy(kCoreCacheSeed, *m_cacheFile))
                throw APPException(QStringLiteral("cannot seed the core cache"));
            // Resource copies are read-only; the core must write its cache.
            QFile::setPermissions(*m_cacheFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        co_return Result<bool>::success(true);
    } catch (const std::exception &e) {
        logError() << "core cache set-up failed:" << exceptionText(e);
        Result<bool> r;
        r.failed = true;
        r.message = exceptionText(e);
        co_return r;
    }
}

qint64 CoreHandler::getCacheSize() const {
    if (!m_cacheFile)
        return 0;
    const QFileInfo info(*m_cacheFile);
    return info.exists() ? info.size() : 0;
}

// A path not set yet or a file already gone counts as success. The next initCoreCache() that
// succeeds puts the seed back.
Result<bool> CoreHandler::cleanCoreCache() {
    if (m_cacheFile && QFileInfo::exists(*m_cacheFile) && !QFile::remove(*m_cacheFile))
        return Result<bool>::failure(QStringLiteral("cannot delete the core cache"), ErrorType::unknow);
    return Result<bool>::success(true);
}

bool CoreHandler::checkDeviceNetwork() const {
    // Connection kinds from the interfaces that are up: wifi, ethernet, mobile or other.
    // Loopback and virtual (tunnel) interfaces do not count, like a VPN-only machine.
    QStringList kinds;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) ||
            (f & QNetworkInterface::IsLoopBack))
            continue;
        switch (i.type()) {
        case QNetworkInterface::Wifi:
            kinds << QStringLiteral("wifi");
            break;
        case QNetworkInterface::Ethernet:
            kinds << QStringLiteral("ethernet");
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ppp:
            kinds << QStringLiteral("mobile");
            break;
        case QNetworkInterface::Virtual:
        case QNetworkInterface::Loopback:
            // This kind is logged but not among those tested below, so a machine with only a
            // tunnel up gives false.
            kinds << QStringLiteral("vpn");
            break;
        default:
            kinds << QStringLiteral("other");
            break;
        }
    }
    logInfo() << "connections:" << kinds.join(QLatin1Char(','));
    for (const char *k : {"wifi", "mobile", "ethernet", "other"})
        if (kinds.contains(QLatin1String(k)))
            return true;
    return false;
}

QCoro::Task<Result<bool>> CoreHandler::installVPN() {
    // Throws without a runner, while isVPNInstalled() answers the same case with a failed Result.
    if (!m_runner)
        throw APPException(QStringLiteral("no core runner"));
    co_await m_runner->installProfile();
    co_return Result<bool>::success(true);
}

QCoro::Task<Result<bool>> CoreHandler::isVPNInstalled() {
    // A failed Result without a message, returned alike when the check says no, throws a
    // std::exception or has no runner to ask.
    Result<bool> missing;
    missing.failed = true;
    try {
        if (m_runner && co_await m_runner->checkInstall())
            co_return Result<bool>::success(true);
    } catch (const std::exception &e) {
        logError() << "install check failed:" << exceptionText(e);
    }
    co_return missing;
}

// Before init there is no control-API client: nothing answers.
QCoro::Task<Result<QList<NodeItem>>> CoreHandler::updateNode() {
    if (!m_clashApi)
        co_return Result<QList<NodeItem>>::failure(QStringLiteral("the control API is not set up"),
                                                   ErrorType::unknow);
    co_return co_await m_clashApi->updateNode();
}

QCoro::Task<Result<TrafficData>> CoreHandler::updateTrafficData() {
    if (!m_clashApi)
        co_return Result<TrafficData>::failure(QStringLiteral("the control API is not set up"),
                                               ErrorType::unknow);
    co_return co_await m_clashApi->updateTrafficData();
}

} // namespace ardo
