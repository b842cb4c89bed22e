// The control-API secret in the platform's credential store (Secret Service through
// QtKeychain). Where no Secret Service answers, the secret falls back to a file that
// only the user can read, in the config directory, and the log says so. The secret
// itself is never logged.
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace ardo {

class SecretStore {
public:
    // The credential-store entry: service = the application identifier, key =
    // "clash_api_secret", followed by ":" and the state root when one is set, so
    // that separate state directories keep separate secrets.
    static QString entryKey();

    static QCoro::Task<std::optional<QString>> read();
    static QCoro::Task<bool> write(QString secret);

    static QString fallbackFile();
};

} // namespace ardo
