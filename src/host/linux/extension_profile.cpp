/*
 * Keeps tunnel profiles as a JSON array in one file and drives the shared connection on behalf of
 * the first of them. load turns that first record into an ExtensionProfile, install appends a
 * record, and save writes a changed record back into first place. start and stop save any change
 * before they touch the connection, so a record that cannot be written ends the call with a
 * TunnelError. The status field is a copy, taken at load and after a start or stop, not a live
 * value.
 */
#include "linux/extension_profile.h"

#include "base/constants.h"
#include "base/json_members.h"
#include "base/logger.h"
#include "platform/app_paths.h"
#include "settings/build_settings.h"

#include <QCoroSignal>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace ardo::host {

using ojson = nlohmann::ordered_json;

namespace {

ojson toJson(const TunnelProfileRecord &r) {
    return ojson{{"localizedDescription", r.localizedDescription.toStdString()},
                 {"providerBundleIdentifier", r.providerBundleIdentifier.toStdString()},
                 {"serverAddress", r.serverAddress.toStdString()},
                 {"isEnabled", r.isEnabled},
                 {"onDemandEnabled", r.onDemandEnabled},
                 {"includeAllNetworks", r.includeAllNetworks},
                 {"excludeCellularServices", r.excludeCellularServices},
                 {"authorisation", r.authorisation == Authorisation::pkexec ? "pkexec" : "none"}};
}

// Members that are absent fall back to the values given here. An authorisation text other than
// "pkexec" reads as none, with which startTunnel refuses a start that needs elevation.
TunnelProfileRecord fromJson(const ojson &j) {
    if (!j.is_object())
        throw TunnelError("the tunnel profile record is damaged");
    TunnelProfileRecord r;
    r.localizedDescription = json::textOr(j, "localizedDescription");
    r.providerBundleIdentifier = json::textOr(j, "providerBundleIdentifier");
    r.serverAddress = json::textOr(j, "serverAddress");
    r.isEnabled = json::boolOr(j, "isEnabled", true);
    r.onDemandEnabled = json::boolOr(j, "onDemandEnabled", false);
    r.includeAllNetworks = json::boolOr(j, "includeAllNetworks", false);
    r.excludeCellularServices = json::boolOr(j, "excludeCellularServices", true);
    r.authorisation = json::textOr(j, "authorisation") == QLatin1String("pkexec") ? Authorisation::pkexec
                                                                                  : Authorisation::none;
    return r;
}

ojson readRecords() {
    QFile file(ExtensionProfile::recordPath());
    if (!file.exists())
        return ojson::array();
    if (!file.open(QIODevice::ReadOnly))
        throw TunnelError(("cannot read the tunnel profile: " + file.errorString()).toStdString());
    ojson records = ojson::parse(file.readAll().toStdString(), nullptr, false);
    // Parsing was told not to throw, so damage shows as a discarded value. Throwing here, rather
    // than answering with an empty array, keeps install and save from overwriting the damaged
    // file.
    if (records.is_discarded() || !records.is_array())
        throw TunnelError("the tunnel profile record is damaged");
    return records;
}

void writeRecords(const ojson &records) {
    QSaveFile file(ExtensionProfile::recordPath());
    if (!file.open(QIODevice::WriteOnly))
        throw TunnelError(("cannot save the tunnel profile: " + file.errorString()).toStdString());
    // Narrowed before the content is written, not after, so that others cannot read the records
    // meanwhile.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::fromStdString(records.dump(2)));
    // QSaveFile writes to a temporary file and replaces the old one at commit, which also reports
    // an earlier failed write; after a failure the old records remain.
    if (!file.commit())
        throw TunnelError(("cannot save the tunnel profile: " + file.errorString()).toStdString());
}

} // namespace

QString ExtensionProfile::recordPath() {
    return paths::groupDir() + QStringLiteral("/tunnel_profiles.json");
}

std::optional<ExtensionProfile> ExtensionProfile::load() {
    const ojson records = readRecords();
    if (records.empty())
        return std::nullopt;
    ExtensionProfile profile;
    profile.manager = fromJson(records.front());
    profile.connection = TunnelConnection::shared();
    profile.status = profile.connection->status();
    return profile;
}

void ExtensionProfile::install() {
    logInfo() << "Bundle Identifier: " + settings::appId();
    TunnelProfileRecord r;
    r.localizedDescription = QStringLiteral("Ardo-VPN");
    r.providerBundleIdentifier = settings::appId() + QStringLiteral(".exten");
    r.serverAddress = QStringLiteral("localhost");
    r.isEnabled = true;
    // A TUN start may ask the system for CAP_NET_ADMIN only where pkexec can do it.
    r.authorisation = core_launch::pkexecUsable() ? Authorisation::pkexec : Authorisation::none;
    ojson records = readRecords();
    records.push_back(toJson(r));
    writeRecords(records);
}

void ExtensionProfile::save() const {
    // The file may have been removed since load; the profile is then written as its first record.
    // Otherwise the records after the first are kept as read.
    ojson records = readRecords();
    if (records.empty())
        records.push_back(toJson(manager));
    else
        records[0] = toJson(manager);
    writeRecords(records);
}

QCoro::Task<> ExtensionProfile::start(QString config) {
    manager.isEnabled = true;
    manager.includeAllNetworks = false;
    manager.excludeCellularServices = true;
    save();
    // GCC 12 cannot keep string literals of a co_await expression in the frame.
    QVariantMap options;
    options.insert(QStringLiteral("Config"), config);
    options.insert(QStringLiteral("DisableMemoryLimit"), QStringLiteral("false"));
    // If this throws, status keeps the value it had before the call.
    co_await connection->startTunnel(std::move(options), manager.authorisation);
    status = connection->status();
}

QCoro::Task<> ExtensionProfile::stop() {
    if (manager.onDemandEnabled) {
        manager.onDemandEnabled = false;
        save();
    }
    connection->stopTunnel();
    // The status is looked at before each pause, so a core that has already ended costs no wait. A
    // status change uses up one pause, whichever status it brings.
    for (int pause = 0; pause < kStopPauses; ++pause) {
        if (connection->status() == TunnelStatus::disconnected)
            break;
        // One pause of the delay, ended early when the status changes.
        co_await qCoro(connection, &TunnelConnection::statusChanged, delayDuration());
    }
    // A core that ignored the request is not left behind.
    co_await connection->killCore();
    status = connection->status();
}

} // namespace ardo::host
