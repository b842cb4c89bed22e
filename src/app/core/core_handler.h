// The application's view of the proxy core: starts and stops it through the runner,
// finds out whether it answers, and polls it once a second while the application is
// in the foreground, reporting status, nodes, traffic and a tick to the store.
#pragma once

#include "base/types.h"
#include "core/clash_api.h"
#include "core/core_runner.h"
#include "core/node_item.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace ardo {

class CoreHandler : public QObject {
    Q_OBJECT
public:
    using StatusCallback = std::function<void(CoreStatus)>;
    using NodesCallback = std::function<void(const QList<NodeItem> &)>;
    using TrafficCallback = std::function<void(const TrafficData &)>;
    using TickCallback = std::function<QCoro::Task<>()>;

    CoreHandler(StatusCallback onStatusChanged, NodesCallback onNodesUpdated,
                TrafficCallback onTrafficUpdated, TickCallback onTick, QObject *parent = nullptr);
    ~CoreHandler() override;

    // The runner that owns the core; set before init (the host's channel in the program).
    void setRunner(std::shared_ptr<CoreRunner> runner) { m_runner = std::move(runner); }

    QCoro::Task<Result<int>> init(int port, QString secret);
    QCoro::Task<> runWithDefaultTemplate(ClashModeType mode, bool mixed, bool tun, IPRoute ipRoute,
                                         ojson outbounds, bool fakeIp);
    QCoro::Task<Result<bool>> stopCore();
    QCoro::Task<bool> checkCoreIsRunning(int tryTimes = 1);
    void updateCoreStatus(CoreStatus status);
    QCoro::Task<Result<bool>> initCoreCache();
    qint64 getCacheSize() const;
    Result<bool> cleanCoreCache();
    bool checkDeviceNetwork() const;
    QCoro::Task<Result<bool>> installVPN();
    QCoro::Task<Result<bool>> isVPNInstalled();
    QCoro::Task<Result<QList<NodeItem>>> updateNode();
    QCoro::Task<Result<TrafficData>> updateTrafficData();

    CoreStatus coreStatus() const { return m_coreStatus; }
    QString controller() const { return m_controller; }
    const ojson &config() const { return m_config; }
    std::optional<QString> cacheFile() const { return m_cacheFile; }
    ClashApi *clashApi() const { return m_clashApi; }
    CoreRunner *runner() const { return m_runner.get(); }

    static constexpr int kStartTries = 8;
    static constexpr int kLivenessTries = 3;

private:
    QCoro::Task<> coreLoop();
    QCoro::Task<> startCore();

    QString m_controller;
    QString m_secret;
    CoreStatus m_coreStatus = CoreStatus::stopped;
    ojson m_config = ojson::object();
    ClashModeType m_mode = ClashModeType::rules; // the mode m_config was built with
    std::optional<QString> m_cacheFile;
    StatusCallback m_onStatusChanged;
    NodesCallback m_onNodesUpdated;
    TrafficCallback m_onTrafficUpdated;
    TickCallback m_onTick;
    std::shared_ptr<CoreRunner> m_runner;
    quint64 m_startsAndStops = 0; // starts and stops begun, so that init's check can tell it is stale
    ClashApi *m_clashApi = nullptr;
    // Cleared on destruction so that a suspended loop ends instead of touching a dead object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ardo
