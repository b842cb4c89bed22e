// The key-value preference store: an INI file under the config directory. Every
// write replaces the file atomically (QSettings writes through QSaveFile), so a
// process killed while saving leaves the previous document in place.
//
// Writes run on one writer thread, in the order they were asked for: a document of
// many large subscriptions takes far longer to write than a frame lasts. A later
// write of a key that is still waiting replaces the waiting value, so a burst of
// saves writes the newest once. Reads and finishWrites() wait for the writes before
// them; the program calls finishWrites() before it ends.
#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

namespace ardo {

class PreferenceStore {
public:
    static PreferenceStore &instance();
    // Finishes the writes and drops the open file, so the next use follows a changed
    // state root (tests) or reads the file afresh.
    static void reset();
    // Waits until every write asked for so far is on disk (no-op without a store).
    static void finishWrites();

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

    std::optional<QString> getString(const QString &key);
    // Writes and waits for the write; false when it failed.
    bool setString(const QString &key, const QString &value);
    // Writes in the background; `value` runs on the writer thread, so the costly part
    // of turning a document into text does not hold up the caller either.
    void setStringLater(const QString &key, std::function<QString()> value);
    void remove(const QString &key);
    QString fileName() const { return m_file; }

private:
    explicit PreferenceStore(const QString &file);
    void waitForWrites();
    // Runs on the writer thread.
    bool write(const QString &key, const std::optional<QString> &value);

    QString m_file;
    QThread m_thread;
    std::unique_ptr<QObject> m_writerContext; // lives on m_thread
    std::unique_ptr<QSettings> m_writer;      // used on m_thread only
    std::unique_ptr<QSettings> m_reader;      // used on the caller's thread only

    QMutex m_mutex;
    QWaitCondition m_idle;
    int m_jobs = 0; // queued or running
    QHash<QString, std::function<QString()>> m_waiting;
};

} // namespace ardo
