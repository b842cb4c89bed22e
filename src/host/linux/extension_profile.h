// The tunnel profile manager. On Linux the "tunnel profile" is a record in the
// group directory (tunnel_profiles.json, 0600) and the connection is the host's own
// TunnelConnection running the core.
//
// Consent and authorisation: the library asks the user's consent before it asks for
// the install; install then records the profile together with the way a TUN start
// may gain CAP_NET_ADMIN (pkexec when it is installed). The system's own
// authorisation dialog (polkit) appears when such a start needs it, never a password
// prompt of the app.
#pragma once

#include "linux/tunnel_connection.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace ardo::host {

// The saved profile; the fields of the system's tunnel-provider manager.
struct TunnelProfileRecord {
    QString localizedDescription;
    QString providerBundleIdentifier;
    QString serverAddress;
    bool isEnabled = true;
    bool onDemandEnabled = false;
    bool includeAllNetworks = false;
    bool excludeCellularServices = true;
    Authorisation authorisation = Authorisation::none;
};

class ExtensionProfile {
public:
    // The first saved profile, or none. Throws TunnelError when the record cannot be read.
    static std::optional<ExtensionProfile> load();
    // Saves one more profile (consent was given by the caller). Throws TunnelError.
    static void install();

    // Enables the profile and starts the tunnel with the options "Config" and
    // "DisableMemoryLimit". Throws TunnelError with the core's or the system's text.
    QCoro::Task<> start(QString config);
    // Disables connect-on-demand, stops the tunnel and waits for it to be
    // disconnected: at most six pauses of the one-second delay, each ended early by a
    // status change; a core still running then is killed.
    QCoro::Task<> stop();

    static QString recordPath();
    static constexpr int kStopPauses = 6;

    TunnelProfileRecord manager;
    TunnelConnection *connection = nullptr;
    TunnelStatus status = TunnelStatus::invalid;

private:
    void save() const;
};

} // namespace ardo::host
