// ardoctl connect: a headless front-end over the store. It connects exactly as the
// Connect control does, prints one status line a second and takes commands on
// standard input until SIGINT or SIGTERM.
#pragma once

#include "base/types.h"

#include <QCoroTask>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>

namespace ardo {
class GlobalProvider;
}

namespace ardo::cli {

struct ConnectOptions {
    QString source;
    std::optional<ClashModeType> mode;
    std::optional<IPRoute> dns;
    bool noMixed = false;
    bool tun = false;
    bool fakeIp = false;
    bool yes = false;
};

class ConnectSession : public QObject {
    Q_OBJECT
public:
    ConnectSession(ConnectOptions options, GlobalProvider *store);
    ~ConnectSession() override;

    // Runs until the session ends; returns the exit status.
    QCoro::Task<int> run();

    // Exit statuses.
    static constexpr int kFailed = 1;
    static constexpr int kNoConsent = 3;

private:
    QCoro::Task<bool> prepareProfile();
    QCoro::Task<bool> connectOnce();
    void answerConsent();
    void printStatus();
    QCoro::Task<> runCommand(QString line);
    QCoro::Task<> shutdown();
    void finish(int status);

    ConnectOptions m_options;
    GlobalProvider *m_store;
    QTimer m_ticker;
    std::unique_ptr<QSocketNotifier> m_stdin;
    std::unique_ptr<QSocketNotifier> m_signals;
    QByteArray m_pendingInput;
    std::optional<int> m_consentFailure;
    bool m_consentAsked = false;
    bool m_stopping = false;
    std::optional<int> m_exitStatus;

Q_SIGNALS:
    void finished(int status);
};

} // namespace ardo::cli
