#include "core/core_runner.h"
#include "core/runner/platform_channel.h"

namespace ardo {

namespace {

// The core handler's runner on this platform: the method channel to the host.
class PlatformChannelRunner : public CoreRunner {
public:
    QCoro::Task<> startCore(QString configText) override {
        co_await m_channel.startCore(std::move(configText));
    }
    QCoro::Task<> stopCore() override { co_await m_channel.stopCore(); }
    QCoro::Task<bool> checkInstall() override { co_return co_await m_channel.checkInstall(); }
    QCoro::Task<> installProfile() override { co_await m_channel.installProfile(); }
    QCoro::Task<QString> getShareDir() override { co_return co_await m_channel.getShareDir(); }

private:
    PlatformChannel m_channel;
};

} // namespace

std::shared_ptr<CoreRunner> defaultCoreRunner() {
    return std::make_shared<PlatformChannelRunner>();
}

} // namespace ardo
