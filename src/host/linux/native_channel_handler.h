// Answers the library's method-channel requests for the system's VPN service with
// the tunnel profile manager. Every call gets exactly one reply, also on bad
// arguments and failures; the tunnel's methods reply from their own tasks.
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

// The charge of the first power source under root (by name) that has a capacity;
// -1 when there is none or its value is not an integer.
int batteryLevel(const QString &root = QStringLiteral("/sys/class/power_supply"));

} // namespace ardo::host
