// What the store's connect path needs around it in an end-to-end test: the core's
// endpoints on loopback, the rule sets served locally, a web server in a network
// namespace of the test's own, the host's channel handler in this process, and
// leftover core processes reaped here. Proxy servers are the test's own.
#pragma once

#include "base/constants.h"
#include "core/app_lifecycle.h"
#include "l10n/app_localizations.h"
#include "linux/native_channel_handler.h"
#include "linux/tunnel_connection.h"
#include "platform/method_channel.h"
#include "state/global_provider.h"
#include "support/await_task.h"
#include "support/core_fixture.h"
#include "support/netns_host.h"

#include <QCoroTask>

#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace ardo::test {

// A subscription link as the desktop hands it over: the clash:// form with the
// address percent-encoded and the profile's name as the fragment.
inline QString linkTo(const QByteArray &address, const char *name) {
    return QStringLiteral("clash://install-config?url=") + QString::fromLatin1(address.toPercentEncoding()) +
           QLatin1Char('#') + QLatin1String(name);
}

// A subscription in the core's own format holding the given outbounds.
inline QByteArray subscriptionOf(const QList<nlohmann::ordered_json> &outbounds) {
    nlohmann::ordered_json doc = {{"outbounds", nlohmann::ordered_json::array()}};
    for (const auto &o : outbounds)
        doc["outbounds"].push_back(o);
    return QByteArray::fromStdString(doc.dump());
}

// Starts a store as the program does, speaking English, with the privacy policy agreed
// and the tunnel profile installed, as the consent dialog's Agree leaves them. Empty
// when ready, else why not.
inline QString startAgreedStore(GlobalProvider &store) {
    QCoro::waitFor(store.init());
    if (!store.isInitialized())
        return QStringLiteral("the store did not start");
    store.setLanguage(QStringLiteral("en_US"));
    store.setAgreePrivacyPolicy(true);
    if (QCoro::waitFor(store.coreHandler->installVPN()).isFailure())
        return QStringLiteral("the tunnel profile was not installed");
    return {};
}

// Downloads a subscription into a new profile and adds it; its id, or empty when the
// download failed.
inline QString addDownloadedProfile(GlobalProvider &store, const QString &address, const QString &name) {
    auto profile = std::make_unique<ProfileItem>(address, name, ProfileContentType::remote);
    if (!waitError(profile->update(false, store.language())).isEmpty())
        return {};
    const QString id = profile->id();
    store.addProfile(std::move(profile));
    return id;
}

class ConnectWorld {
public:
    // What a test reaches: only loopback (any user), or also a web host in a network
    // namespace of the test's own (root).
    enum class Reach { loopback, namespaceHost };

    // Empty when the world is ready, else why not; skipped() tells a missing privilege.
    QString prepare(Reach reach = Reach::namespaceHost) {
        if (reach == Reach::namespaceHost && geteuid() != 0) {
            m_skipped = true;
            return QStringLiteral("needs root for the network namespace");
        }
        if (settings::corePath().isEmpty())
            return QStringLiteral("the sing-box core is missing");
        keepEndpointsOnLoopback();
        setCurrentLanguage(QStringLiteral("en_US"));
        ruleSets = std::make_unique<RuleSetServer>();
        if (!ruleSets->ok())
            return QStringLiteral("the rule-set server did not start");
        if (reach == Reach::namespaceHost) {
            host = std::make_unique<NetnsHost>();
            if (!host->ok())
                return host->error();
            // Latency tests probe the test host (through the nodes), never the internet.
            qputenv("ARDO_URL_TEST_URL", host->url(QStringLiteral("/hello.txt")).toUtf8());
        }
        ardo::host::NativeChannelHandler::registerWith(MethodChannel::native());
        // Detached core processes become this program's children, so it can reap them.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        setAppLifecycleState(AppLifecycleState::resumed);
        setDelayDuration(std::chrono::milliseconds(1000));
        return {};
    }
    bool skipped() const { return m_skipped; }
    // The core the tunnel manager runs now, 0 when none.
    static qint64 corePid() { return ardo::host::TunnelConnection::shared()->corePid(); }

    std::unique_ptr<RuleSetServer> ruleSets;
    std::unique_ptr<NetnsHost> host; // only with Reach::namespaceHost

private:
    bool m_skipped = false;
};

} // namespace ardo::test
