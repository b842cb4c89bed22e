#include "platform/preference_store.h"

#include "base/logger.h"
#include "platform/app_paths.h"

#include <QCoreApplication>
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

PreferenceStore::PreferenceStore(const QString &file)
    : m_file(file) {
    // A process killed between creating QSettings' lock file and writing its owner
    // leaves an empty lock that QSettings would wait 30 seconds on. Writes take
    // milliseconds, so a lock older than two seconds is abandoned: clear it now.
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(2000);
    if (lock.tryLock(3000))
        lock.unlock();
    ensureOwnerOnly(file);
    m_reader = std::make_unique<QSettings>(file, QSettings::IniFormat);

    // QSettings is reentrant, not thread-safe: the writer thread has its own object,
    // made and used there only (its delayed-sync events stay on that thread).
    m_thread.setObjectName(QStringLiteral("preference writer"));
    m_thread.start();
    m_writerContext = std::make_unique<QObject>();
    m_writerContext->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_writerContext.get(),
        [this] {
            m_writer = std::make_unique<QSettings>(m_file, QSettings::IniFormat);
            m_writer->setAtomicSyncRequired(true);
        },
        Qt::BlockingQueuedConnection);
    // The last writes are waited for while the application still lives: once it is
    // gone (a program that returns from main at once), a write queued to the writer
    // thread may never run, and the wait at exit would never end.
    qAddPostRoutine(&PreferenceStore::finishWrites);
}

PreferenceStore::~PreferenceStore() {
    qRemovePostRoutine(&PreferenceStore::finishWrites);
    waitForWrites();
    QMetaObject::invokeMethod(
        m_writerContext.get(), [this] { m_writer.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    m_writerContext.reset();
}

PreferenceStore &PreferenceStore::instance() {
    if (!g_store)
        g_store.reset(new PreferenceStore(paths::configDir() + QStringLiteral("/preferences.ini")));
    return *g_store;
}

void PreferenceStore::reset() {
    g_store.reset();
}

void PreferenceStore::finishWrites() {
    if (g_store)
        g_store->waitForWrites();
}

void PreferenceStore::waitForWrites() {
    QMutexLocker locker(&m_mutex);
    while (m_jobs > 0)
        m_idle.wait(&m_mutex);
}

bool PreferenceStore::write(const QString &key, const std::optional<QString> &value) {
    if (value)
        m_writer->setValue(key, *value);
    else
        m_writer->remove(key);
    m_writer->sync();
    if (m_writer->status() != QSettings::NoError) {
        logError() << "preference write failed:" << m_writer->status();
        return false;
    }
    return true;
}

std::optional<QString> PreferenceStore::getString(const QString &key) {
    waitForWrites();
    m_reader->sync();
    const QVariant v = m_reader->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool PreferenceStore::setString(const QString &key, const QString &value) {
    {
        QMutexLocker locker(&m_mutex);
        ++m_jobs;
    }
    bool written = false;
    // Queued behind the writes asked for before it, and waited for.
    QMetaObject::invokeMethod(
        m_writerContext.get(),
        [this, &key, &value, &written] {
            written = write(key, value);
            QMutexLocker locker(&m_mutex);
            --m_jobs;
            m_idle.wakeAll();
        },
        Qt::BlockingQueuedConnection);
    return written;
}

void PreferenceStore::setStringLater(const QString &key, std::function<QString()> value) {
    {
        QMutexLocker locker(&m_mutex);
        const bool alreadyWaiting = m_waiting.contains(key);
        m_waiting[key] = std::move(value);
        if (alreadyWaiting)
            return; // the waiting write takes the newer value
        ++m_jobs;
    }
    QMetaObject::invokeMethod(
        m_writerContext.get(),
        [this, key] {
            std::function<QString()> produce;
            {
                QMutexLocker locker(&m_mutex);
                produce = m_waiting.take(key);
            }
            try {
                write(key, produce());
            } catch (const std::exception &e) {
                logError() << "preference not written:" << e.what();
            }
            QMutexLocker locker(&m_mutex);
            --m_jobs;
            m_idle.wakeAll();
        },
        Qt::QueuedConnection);
}

void PreferenceStore::remove(const QString &key) {
    {
        QMutexLocker locker(&m_mutex);
        ++m_jobs;
    }
    QMetaObject::invokeMethod(
        m_writerContext.get(),
        [this, &key] {
            write(key, std::nullopt);
            QMutexLocker locker(&m_mutex);
            --m_jobs;
            m_idle.wakeAll();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace ardo
