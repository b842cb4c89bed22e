#include "platform/secret_store.h"

#include "base/kept_until_exit.h"
#include "base/logger.h"
#include "platform/app_paths.h"
#include "settings/build_settings.h"

#include <QCoroSignal>
#include <QFile>
#include <QSaveFile>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace ardo {

namespace {

using namespace std::chrono_literals;

// A Secret Service that never answers must not stall start-up.
constexpr auto kKeychainTimeout = 5s;

QString serviceName() {
    return settings::appId();
}

std::optional<QString> readFallback() {
    QFile f(SecretStore::fallbackFile());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString s = QString::fromUtf8(f.readAll()).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

bool writeFallback(const QString &secret) {
    QSaveFile f(SecretStore::fallbackFile());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(secret.toUtf8());
    return f.commit() && QFile::setPermissions(SecretStore::fallbackFile(),
                                               QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Runs a job and waits for it; false when it did not finish in time. The caller
// deletes a job that finished; one that did not is left to delete itself once it
// does, because the Secret Service's late answer still goes to it.
QCoro::Task<bool> runJob(QKeychain::Job *job) {
    // A short-lived front-end (ardoctl) may end while the Secret Service is still busy.
    co_await KeptUntilExit{};
    job->setAutoDelete(false);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    if (!finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        // Until its answer comes, or until exit when none does.
        markKeptUntilExit(job);
        co_return false;
    }
    co_return true;
}

} // namespace

QString SecretStore::entryKey() {
    const QString root = paths::stateRoot();
    return root.isEmpty() ? QStringLiteral("clash_api_secret") : QStringLiteral("clash_api_secret:") + root;
}

QString SecretStore::fallbackFile() {
    return paths::configDir() + QStringLiteral("/clash_api_secret");
}

QCoro::Task<std::optional<QString>> SecretStore::read() {
    auto *job = new QKeychain::ReadPasswordJob(serviceName());
    job->setKey(entryKey());
    const bool done = co_await runJob(job);
    std::optional<QString> result;
    if (done && job->error() == QKeychain::NoError && !job->textData().isEmpty()) {
        result = job->textData();
    } else {
        if (!done || job->error() != QKeychain::EntryNotFound)
            logInfo() << "credential store not available for reading:"
                      << (done ? job->errorString() : "time-out");
        result = readFallback();
    }
    if (done)
        job->deleteLater();
    co_return result;
}

QCoro::Task<bool> SecretStore::write(QString secret) {
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setKey(entryKey());
    job->setTextData(secret);
    const bool done = co_await runJob(job);
    const bool stored = done && job->error() == QKeychain::NoError;
    const QString why = done ? job->errorString() : QStringLiteral("time-out");
    if (done)
        job->deleteLater();
    if (stored) {
        // The credential store holds it now; no copy stays in a file.
        QFile::remove(fallbackFile());
        co_return true;
    }
    logWarning() << "no Secret Service answered (" << why
                 << "); keeping the control-API secret in a file readable only by the user:"
                 << fallbackFile();
    co_return writeFallback(secret);
}

} // namespace ardo
