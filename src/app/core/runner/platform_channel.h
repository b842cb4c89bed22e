// The runner backend of this platform: the library's side of the method channel to
// the host program, which installs, starts and stops the tunnel that runs the core.
#pragma once

#include "base/types.h"
#include "platform/method_channel.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

namespace ardo {

// An error reply of the host, or a reply that is not a string.
class ChannelError : public APPException {
public:
    ChannelError(QString code, QString message)
        : APPException(code + QStringLiteral(": ") + message)
        , m_code(std::move(code)) {}
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

class PlatformChannel {
public:
    explicit PlatformChannel(MethodChannel *channel = MethodChannel::native());

    // The reply of the method as a string; throws ChannelError otherwise.
    QCoro::Task<QString> invoke(QString method, QVariant arguments = {});
    // Returns when the host's reply is exactly "true". A refusal throws APPException:
    // the localised "VPN access is required" message when the tunnel profile is
    // missing or the reply is unknown, and the host's own text ("Failed to load
    // profile: " and the core's error) when the tunnel or the core refused the start.
    QCoro::Task<> startCore(QString config);
    // Returns once the host answered (after the tunnel stopped or its wait ran out).
    QCoro::Task<> stopCore();
    // True exactly when the reply contains "true".
    QCoro::Task<bool> checkInstall();
    // The reply is awaited and ignored.
    QCoro::Task<> installProfile();
    // The absolute path of the directory shared with the core.
    QCoro::Task<QString> getShareDir();

private:
    static QString stringReply(const ChannelReply &reply);
    MethodChannel *m_channel;
};

} // namespace ardo
