// The Settings page's actions that are not plain settings: the core's cache.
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
public:
    explicit SettingsBackend(GlobalProvider *store, QObject *parent = nullptr);
    static SettingsBackend *create(QQmlEngine *, QJSEngine *);

    // The size of the core's cache file in bytes.
    Q_INVOKABLE double cacheSize() const;
    // Deletes the core's cache file and says how it went.
    Q_INVOKABLE void cleanCache();

private:
    QPointer<GlobalProvider> m_store;
};

} // namespace ardo
