// The key-value preference store: an INI file under the config directory. Every
// write replaces the file atomically (QSettings writes through QSaveFile), so a
// process killed while saving leaves the previous document in place.
#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace ardo {

class PreferenceStore {
public:
    static PreferenceStore &instance();
    // Drop the open file so the next use follows a changed state root (tests).
    static void reset();

    std::optional<QString> getString(const QString &key);
    bool setString(const QString &key, const QString &value);
    void remove(const QString &key);
    QString fileName() const;

private:
    explicit PreferenceStore(const QString &file);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace ardo
