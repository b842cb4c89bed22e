#include "platform/preference_store.h"

#include "base/logger.h"
#include "platform/app_paths.h"

#include <QFile>
#include <QLockFile>

namespace ardo {

namespace {
std::unique_ptr<PreferenceStore> g_store;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The document holds subscription addresses with their tokens: readable by the user
// only. QSettings saves through QSaveFile, which gives each new copy the mode of the
// file it replaces, so making the file 0600 before the first write keeps every later
// copy 0600 too (without touching the process-wide umask).
void ensureOwnerOnly(const QString &file) {
    QFile document(file);
    if (!document.exists()) {
        if (!document.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            logError() << "cannot create the preference document:" << document.errorString();
        return;
    }
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((document.permissions() & others) && !document.setPermissions(kOwnerOnly))
        logError() << "cannot make the preference document private:" << document.errorString();
}
} // namespace

PreferenceStore::PreferenceStore(const QString &file) {
    // A process killed between creating QSettings' lock file and writing its owner
    // leaves an empty lock that QSettings would wait 30 seconds on. Writes take
    // milliseconds, so a lock older than two seconds is abandoned: clear it now.
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(2000);
    if (lock.tryLock(3000))
        lock.unlock();
    ensureOwnerOnly(file);
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    m_settings->setAtomicSyncRequired(true);
}

PreferenceStore &PreferenceStore::instance() {
    if (!g_store)
        g_store.reset(new PreferenceStore(paths::configDir() + QStringLiteral("/preferences.ini")));
    return *g_store;
}

void PreferenceStore::reset() {
    g_store.reset();
}

std::optional<QString> PreferenceStore::getString(const QString &key) {
    m_settings->sync();
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool PreferenceStore::setString(const QString &key, const QString &value) {
    m_settings->setValue(key, value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        logError() << "preference write failed:" << m_settings->status();
        return false;
    }
    return true;
}

void PreferenceStore::remove(const QString &key) {
    m_settings->remove(key);
    m_settings->sync();
}

QString PreferenceStore::fileName() const {
    return m_settings->fileName();
}

} // namespace ardo
