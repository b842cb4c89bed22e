// Answers the library's method-channel requests for the system's VPN service.
#pragma once

#include "platform/method_channel.h"

namespace ardo::host {

class NativeChannelHandler : public MethodCallHandler {
public:
    void handle(const QString &method, const QVariant &argument, ReplySink reply) override;

    // Creates the channel named after the application identifier and installs a
    // handler on it; the handler lives for the process.
    static NativeChannelHandler *registerWith(MethodChannel *channel);
};

} // namespace ardo::host
