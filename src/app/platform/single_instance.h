// One running program per user: a second launch hands its arguments (for example a
// subscription link) to the running instance and exits.
//
// The hand-off socket lives in the user's private runtime directory
// ($XDG_RUNTIME_DIR, mode 0700), never in the shared temporary folder where another
// user could bind the name first and receive the arguments (which may carry
// subscription addresses with tokens). The server also drops every connection whose
// peer is another uid.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace ardo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's full path (see singleInstanceName()).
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

// The socket's path in the user's runtime directory, or "" when no private one
// exists (the hand-off is then skipped and every launch runs on its own).
QString singleInstanceName();

// The uid of the process at the other end of a connected local socket, or -1.
qint64 localPeerUid(qintptr socketDescriptor);

} // namespace ardo
