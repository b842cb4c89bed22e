// What the core handler needs from whatever owns the core's process or tunnel.
#pragma once

#include <QCoroTask>
#include <QString>

namespace ardo {

class CoreRunner {
public:
    virtual ~CoreRunner() = default;
    // Throws APPException (localised) when the host refuses the start.
    virtual QCoro::Task<> startCore(QString configText) = 0;
    // Completes when the core has stopped or the host's own time limit passed.
    virtual QCoro::Task<> stopCore() = 0;
    virtual QCoro::Task<bool> checkInstall() = 0;
    virtual QCoro::Task<> installProfile() = 0;
    // The directory shared with the core (it holds cache.db).
    virtual QCoro::Task<QString> getShareDir() = 0;
};

} // namespace ardo

#include <memory>

namespace ardo {

// The runner the program uses: the method channel to the host.
std::shared_ptr<CoreRunner> defaultCoreRunner();

} // namespace ardo
