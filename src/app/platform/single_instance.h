// One running program per user: a second launch hands its arguments (for example a
// subscription link) to the running instance and exits.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace ardo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject *parent = nullptr);

    // True when this process is now the running instance. False when another one
    // took the arguments.
    bool claim(const QStringList &arguments);

Q_SIGNALS:
    void argumentsReceived(const QStringList &arguments);

private:
    bool sendToRunning(const QStringList &arguments);
    QString m_name;
    QLocalServer m_server;
};

// The per-user socket name for the application identifier.
QString singleInstanceName();

} // namespace ardo
