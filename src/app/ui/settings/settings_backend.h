// The Settings page's actions that are not plain settings: the core's cache, and
// starting at login (an autostart entry, not a preference).
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;

class SettingsBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)
public:
    explicit SettingsBackend(GlobalProvider *store, QObject *parent = nullptr);
    static SettingsBackend *create(QQmlEngine *, QJSEngine *);

    // The size of the core's cache file in bytes.
    Q_INVOKABLE double cacheSize() const;
    // Deletes the core's cache file and says how it went.
    Q_INVOKABLE void cleanCache();

    bool startAtLogin() const;
    // A failure is shown, and the switch stays where the file is.
    void setStartAtLogin(bool enabled);

Q_SIGNALS:
    void startAtLoginChanged();

private:
    QPointer<GlobalProvider> m_store;
};

} // namespace ardo
