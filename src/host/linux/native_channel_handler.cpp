/*
 * Maps method names from the channel to actions on the tunnel profile and sends the outcome
 * through a ReplySink. handle checks the arguments, then hands the sink to a coroutine whose task
 * it does not await; a start or stop can therefore reply long after handle has returned. The
 * coroutines that need a profile load it afresh, so none is kept between calls. Exceptions inside
 * the coroutines are caught and turned into ordinary text replies, so the caller must read the
 * text to tell success from failure.
 */
#include "linux/native_channel_handler.h"

#include "base/logger.h"
#include "linux/extension_profile.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ardo::host {

namespace {

ChannelReply text(const char *value) {
    return ChannelReply::success(QString::fromLatin1(value));
}
ChannelReply text(const QString &value) {
    return ChannelReply::success(value);
}
QString describe(const std::exception &e) {
    return QString::fromUtf8(e.what());
}

// Both parameters are taken by value, as the coroutine can outlive the call in handle and must own
// them across the co_await.
QCoro::Task<> startCore(QString config, ReplySink reply) {
    try {
        auto profile = ExtensionProfile::load();
        if (!profile) {
            reply(text("need vpn"));
            co_return;
        }
        co_await profile->start(std::move(config));
        reply(text("true"));
    } catch (const std::exception &e) {
        reply(text(QStringLiteral("Failed to load profile: ") + describe(e)));
    }
}

QCoro::Task<> stopCore(ReplySink reply) {
    try {
        auto profile = ExtensionProfile::load();
        if (!profile) {
            reply(text("No profile found"));
            co_return;
        }
        co_await profile->stop();
        reply(text("true"));
    } catch (const std::exception &e) {
        reply(text(QStringLiteral("Failed to stop: ") + describe(e)));
    }
}

QCoro::Task<> checkInstall(ReplySink reply) {
    try {
        reply(text(ExtensionProfile::load() ? "true" : "false"));
    } catch (const std::exception &) {
        // A record that cannot be read counts as not installed here, whereas checkNetworkIsRunning
        // answers the same failure with an error text.
        reply(text("false"));
    }
    co_return;
}

QCoro::Task<> installProfile(ReplySink reply) {
    try {
        ExtensionProfile::install();
        reply(text("true"));
    } catch (const std::exception &e) {
        // The reply carries no reason, so the log is where it can be found.
        logError() << "installing the tunnel profile failed:" << describe(e);
        reply(text("false"));
    }
    co_return;
}

QCoro::Task<> checkNetworkIsRunning(ReplySink reply) {
    try {
        if (!ExtensionProfile::load()) {
            reply(text("not_installed"));
            co_return;
        }
        // Disconnecting counts as stopped although the core may still be shutting down; connecting
        // counts as running before the core is known to be up.
        switch (TunnelConnection::shared()->status()) {
        case TunnelStatus::invalid:
        case TunnelStatus::disconnected:
        case TunnelStatus::disconnecting:
            reply(text("stopped"));
            break;
        case TunnelStatus::connecting:
        case TunnelStatus::connected:
        case TunnelStatus::reasserting:
            reply(text("running"));
            break;
        default:
            reply(text("unknown"));
        }
    } catch (const std::exception &e) {
        reply(text(QStringLiteral("error: ") + describe(e)));
    }
    co_return;
}

} // namespace

// Names are tried in sorted order: with AC lacking a capacity file and BAT0 holding "87" and a
// newline, AC is skipped and the result is 87. The first source that has the file decides, so an
// unreadable or malformed value gives -1 without trying the next.
int batteryLevel(const QString &root) {
    const QStringList sources = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &source : sources) {
        QFile capacity(root + QLatin1Char('/') + source + QStringLiteral("/capacity"));
        if (!capacity.exists())
            continue; // not a power source with a charge (an AC adapter)
        if (!capacity.open(QIODevice::ReadOnly))
            return -1;
        bool ok = false;
        const int level = capacity.readAll().trimmed().toInt(&ok);
        return ok ? level : -1;
    }
    return -1;
}

void NativeChannelHandler::handle(const QString &method, const QVariant &argument, ReplySink reply) {
    if (method == QLatin1String("startCore")) {
        const bool isMap = argument.typeId() == QMetaType::QVariantMap;
        const QVariant config = isMap ? argument.toMap().value(QStringLiteral("config")) : QVariant();
        // The type is compared, not converted, so a number or a missing member is refused; an
        // empty string passes.
        if (config.typeId() != QMetaType::QString) {
            reply(ChannelReply::error(QStringLiteral("INVALID_ARGUMENTS"),
                                      QStringLiteral("Missing or invalid arguments")));
            return;
        }
        startCore(config.toString(), std::move(reply));
    } else if (method == QLatin1String("stopCore")) {
        stopCore(std::move(reply));
    } else if (method == QLatin1String("checkInstall")) {
        checkInstall(std::move(reply));
    } else if (method == QLatin1String("installProfile")) {
        installProfile(std::move(reply));
    } else if (method == QLatin1String("check_network_is_running")) {
        checkNetworkIsRunning(std::move(reply));
    } else if (method == QLatin1String("getShareDir")) {
        const QString dir = paths::groupDir();
        const QFileInfo info(dir);
        if (info.isDir() && info.isWritable())
            reply(text(dir));
        else
            reply(ChannelReply::error(QStringLiteral("UNAVAILABLE"),
                                      QStringLiteral("App Group path not found")));
    } else if (method == QLatin1String("getBatteryLevel")) {
        reply(ChannelReply::success(batteryLevel()));
    } else {
        reply(ChannelReply::notImplemented());
    }
}

NativeChannelHandler *NativeChannelHandler::registerWith(MethodChannel *channel) {
    // One static handler serves the process, so a repeated call returns the same pointer. The
    // proxy repair started below is not awaited, so requests can arrive while it still runs.
    static NativeChannelHandler handler;
    // The connection is made here, on the main thread, whose end the core follows.
    TunnelConnection::shared()->repairDesktopProxy();
    channel->setMethodCallHandler(&handler);
    return &handler;
}

} // namespace ardo::host
