#include "core/runner/platform_channel.h"

#include "l10n/app_localizations.h"

namespace ardo {

PlatformChannel::PlatformChannel(MethodChannel *channel)
    : m_channel(channel) {}

QString PlatformChannel::stringReply(const ChannelReply &reply) {
    switch (reply.kind) {
    case ChannelReply::Kind::Error:
        throw ChannelError(reply.errorCode, reply.errorMessage);
    case ChannelReply::Kind::NotImplemented:
        throw ChannelError(QStringLiteral("NOT_IMPLEMENTED"),
                           QStringLiteral("the host does not answer this method"));
    case ChannelReply::Kind::Value:
        break;
    }
    if (reply.value.typeId() != QMetaType::QString)
        throw ChannelError(QStringLiteral("BAD_REPLY"), QStringLiteral("the host's reply is not a string"));
    return reply.value.toString();
}

QCoro::Task<QString> PlatformChannel::invoke(QString method, QVariant arguments) {
    const ChannelReply reply = co_await m_channel->invokeMethod(std::move(method), std::move(arguments));
    co_return stringReply(reply);
}

QCoro::Task<> PlatformChannel::startCore(QString config) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("config"), config);
    const QString reply = co_await invoke(QStringLiteral("startCore"), QVariant(arguments));
    // The tunnel or the core refused the start: the consent message would mislead.
    // The user sees that the core did not start, with the host's reason below it.
    // Tested first, as the reason quotes the core's error, which may name a node
    // whose tag contains "true".
    if (reply.startsWith(QLatin1String("Failed to load profile: ")))
        throw APPException(appLocalizations().failedToStartCore() + QLatin1Char('\n') + reply);
    // The host's success reply is exactly this word; anything else is a refusal.
    if (reply == QLatin1String("true"))
        co_return;
    throw APPException(appLocalizations().vpnAccessRequired());
}

QCoro::Task<> PlatformChannel::stopCore() {
    const QString reply = co_await invoke(QStringLiteral("stopCore"));
    // The host's refusal ("Failed to stop: ...") is a failure, with its reason. Without
    // an installed profile ("No profile found") nothing can run: nothing to stop.
    if (reply.startsWith(QLatin1String("Failed to stop")))
        throw APPException(reply);
}

QCoro::Task<bool> PlatformChannel::checkInstall() {
    const QString reply = co_await invoke(QStringLiteral("checkInstall"));
    co_return reply.contains(QLatin1String("true"));
}

QCoro::Task<> PlatformChannel::installProfile() {
    co_await invoke(QStringLiteral("installProfile"));
}

QCoro::Task<QString> PlatformChannel::getShareDir() {
    const QString method = QStringLiteral("getShareDir");
    const QVariant noArguments = QVariantMap();
    co_return co_await invoke(method, noArguments);
}

} // namespace ardo
