/*
 * Drives one connection over the store from a single coroutine, run(), while Qt signals bring in
 * events. run() applies the options, selects or fetches a profile, connects, and then waits for
 * finished(). Meanwhile the status timer, the standard-input notifier and the signal notifier work
 * on the event loop. From then on an ending goes through finish(), which records the first exit
 * status and wakes run(); SIGINT and SIGTERM get there by way of shutdown(), which stops the store
 * first. run() looks at m_stopping and m_exitStatus after connecting, since a signal can arrive
 * during that wait.
 */
#include "cli/connect_session.h"

#include "base/constants.h"
#include "base/logger.h"
#include "cli/cli.h"
#include "state/global_provider.h"
#include "state/notice_service.h"

#include <QCoroSignal>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace ardo::cli {

namespace {

// Global because a signal handler gets no object to work on. The handler writes to end 1 and the
// session's notifier reads end 0; -1 marks a closed end. Only one session at a time can use the
// pair.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// Indent -1 keeps the object on one line, which a reader going line by line relies on. Bytes that
// are not valid UTF-8 are replaced, where the default handler would throw.
QString jsonLine(const ojson &j) {
    return QString::fromStdString(j.dump(-1, ' ', false, ojson::error_handler_t::replace));
}

} // namespace

ConnectSession::ConnectSession(ConnectOptions options, GlobalProvider *store)
    : m_options(std::move(options))
    , m_store(store) {
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &ConnectSession::printStatus);
    connect(store->consentQuestion(), &PendingQuestion::asked, this, &ConnectSession::answerConsent);

    // The handlers are installed only once the pair exists; if it cannot be made, the signals keep
    // their previous effect. SOCK_CLOEXEC keeps both ends out of programs the process executes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        m_signals = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        connect(m_signals.get(), &QSocketNotifier::activated, this, [this] {
            char c;
            // Takes out the byte the handler wrote; left unread, it would make the notifier fire
            // again and again.
            [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
            shutdown();
        });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }
}

ConnectSession::~ConnectSession() {
    // The handlers go before the descriptors, so a late signal cannot write to a closed or reused
    // one.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    for (int &fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Answers the store's question in one of three ways: --yes agrees, input that is no terminal
// dismisses it and records status 3 for run(), and a terminal is asked. m_consentAsked also tells
// run() that a second connection attempt may be needed.
void ConnectSession::answerConsent() {
    m_consentAsked = true;
    PendingQuestion *q = m_store->consentQuestion();
    if (m_options.yes) {
        q->answer(true);
        return;
    }
    if (!::isatty(STDIN_FILENO)) {
        m_consentFailure = kNoConsent;
        q->dismiss();
        return;
    }
    // Asked on the terminal: the first option is the policy link, then Cancel and Agree.
    QTextStream out(stderr);
    out << q->title() << "\n" << q->text() << "\n" << q->options().value(2) << "? [y/N] ";
    out.flush();
    char buffer[64] = {};
    // End of input makes fgets() return null, which counts as a refusal, as does any line not
    // starting with y or Y.
    const bool agreed = std::fgets(buffer, sizeof buffer, stdin) && (buffer[0] == 'y' || buffer[0] == 'Y');
    q->answer(agreed);
}

// Makes the source the profile in use. An address is stored as the address itself and refreshed
// later; a file or standard input is stored as its text. It returns false after printing an update
// failure, but lets an unreadable source throw to run().
QCoro::Task<bool> ConnectSession::prepareProfile() {
    QString content = m_options.source;
    ProfileContentType type = ProfileContentType::remote;
    if (!isAddress(m_options.source)) {
        content = QString::fromUtf8(readSource(m_options.source));
        type = ProfileContentType::local;
    }
    // Profiles are matched by content, so running again with the same address reuses the stored
    // profile without fetching it here. A file whose text has changed matches nothing and becomes
    // a new profile.
    for (ProfileItem *p : m_store->allProfile()) {
        if (p->content == content) {
            m_store->setUsingProfileId(p->id());
            co_return true;
        }
    }
    const QString name = type == ProfileContentType::remote ? QString() : QStringLiteral("ardoctl");
    auto profile = std::make_unique<ProfileItem>(content, name, type);
    if (type == ProfileContentType::remote)
        profile->updateInterval = 24;
    std::optional<QString> error;
    try {
        co_await profile->update(false, m_store->language());
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    // Leaving here drops the new profile before addProfile(), so a failed update adds nothing to
    // the store.
    if (error) {
        QTextStream(stderr) << *error << "\n";
        co_return false;
    }
    // Read before the move, which leaves profile null.
    const QString id = profile->id();
    m_store->addProfile(std::move(profile));
    m_store->setUsingProfileId(id);
    co_return true;
}

QCoro::Task<bool> ConnectSession::connectOnce() {
    logInfo() << "connecting";
    const auto result = co_await m_store->enable();
    co_return !result.isFailure();
}

QCoro::Task<int> ConnectSession::run() {
    // Connecting needs only the core handler, as for the window's connect control; the
    // service client goes on starting meanwhile (its pages may take long to fail).
    if (!m_store->isCoreHandlerReady())
        co_await qCoro(m_store, &GlobalProvider::coreHandlerReady);
    // Comes before prepareProfile(), which passes the store's language to the update. The settings
    // below likewise have to be in place before connecting; options not given leave the stored
    // values alone.
    m_store->setLanguage(languageOption());
    if (m_options.mode)
        m_store->setRouteType(*m_options.mode);
    if (m_options.noMixed)
        m_store->setEnabledMixed(false);
    if (m_options.dns)
        m_store->setIpRoute(*m_options.dns);
    if (m_options.tun)
        m_store->setEnabledTun(true);
    // The settings outlive the run: --tun alone means real IP addresses, even after an
    // earlier run with --fake-ip in the same state directory.
    if (m_options.tun || m_options.fakeIp)
        m_store->setTunMode(m_options.fakeIp ? QStringLiteral("fake-ip") : QStringLiteral("real-ip"));

    std::optional<QString> readError;
    bool prepared = false;
    try {
        prepared = co_await prepareProfile();
    } catch (const std::exception &e) {
        readError = exceptionText(e);
    }
    if (readError)
        QTextStream(stderr) << "ardoctl connect: " << *readError << "\n";
    if (!prepared)
        co_return kFailed;

    bool connected = co_await connectOnce();
    // If shutdown() has already finished, its signal has passed and waiting for it would never
    // end; the recorded status shows that case.
    if (m_stopping) {
        // A signal arrived while connecting: end once the core is gone.
        if (!m_exitStatus)
            co_await qCoro(this, &ConnectSession::finished);
        co_return 0;
    }
    if (!connected && m_consentAsked && !m_consentFailure && m_store->agreePrivacyPolicy()) {
        // The first attempt only installed the tunnel profile: connect again, as a
        // user presses Connect once more, when the installation has finished.
        for (int i = 0; i < 20; ++i) {
            // Asks up to 20 times, with a delay() after each failure, and then tries to connect
            // whatever the last answer was.
            if (!(co_await m_store->coreHandler->isVPNInstalled()).isFailure())
                break;
            co_await delay();
        }
        connected = co_await connectOnce();
    }
    // Tested before the general failure so that missing consent ends with 3 and not with 1.
    if (m_consentFailure) {
        QTextStream(stderr) << "ardoctl connect: consent needed; run it on a terminal or with --yes\n";
        co_return *m_consentFailure;
    }
    if (!connected) {
        const QString message = NoticeService::instance()->text();
        QTextStream(stderr) << (message.isEmpty() ? QStringLiteral("connect failed") : message) << "\n";
        co_return kFailed;
    }

    // Printed at once, as the ticker's first line comes only after a full second.
    printStatus();
    m_ticker.start();
    m_stdin = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_stdin.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_stdin->setEnabled(false); // end of input: keep running until a signal
            return;
        }
        m_pendingInput.append(buffer, n);
        qsizetype eol;
        // Input arrives in arbitrary pieces, so only complete lines are run and the rest waits for
        // the next read. Reading "mode direct\nno" runs mode direct and keeps "no".
        while ((eol = m_pendingInput.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pendingInput.left(eol)).trimmed();
            m_pendingInput.remove(0, eol + 1);
            if (!line.isEmpty())
                runCommand(line);
        }
    });
    // Connected only now, so stops during the attempts above do not end the session. m_stopping
    // keeps the stop caused by shutdown() from being reported as a failure.
    connect(m_store, &GlobalProvider::coreStatusChanged, this, [this] {
        if (!m_stopping && m_store->coreStatus() == CoreStatus::stopped) {
            QTextStream(stderr) << "ardoctl connect: the core stopped\n";
            finish(kFailed);
        }
    });
    // A shutdown that completed during the second attempt has already emitted finished(), so its
    // status is taken here instead of waiting.
    if (m_exitStatus)
        co_return *m_exitStatus;
    const int status = co_await qCoro(this, &ConnectSession::finished);
    co_return status;
}

// The first status stands and later calls do nothing. It is stored before the signal is emitted,
// so run() can find it even when it was not yet waiting.
void ConnectSession::finish(int status) {
    if (m_exitStatus)
        return;
    m_exitStatus = status;
    m_ticker.stop();
    if (m_stdin)
        m_stdin->setEnabled(false);
    Q_EMIT finished(status);
}

void ConnectSession::printStatus() {
    const auto &s = *m_store;
    ojson j = ojson::object();
    j["status"] = valueName(s.coreStatus()).toStdString();
    j["selectedNode"] = s.selectedNode ? s.selectedNode->name.toStdString() : std::string();
    std::string groupNow;
    // When the selected node is a URLTest group, reports the member that group is using now; for
    // another kind of node groupNow stays empty.
    for (const NodeItem &n : s.proxyNodes())
        if (n.type == QLatin1String("URLTest") && n.name == s.selectedNodeName())
            groupNow = n.now.toStdString();
    j["groupNow"] = groupNow;
    j["uploadTotal"] = s.trafficData().uploadTotal;
    j["downloadTotal"] = s.trafficData().downloadTotal;
    j["connections"] = s.trafficData().connections;
    j["elapsedSeconds"] = s.elapsedSeconds();
    j["mode"] = valueName(s.routeType()).toStdString();
    QTextStream(stdout) << jsonLine(j) << Qt::endl;
}

// The line is taken by value because the coroutine goes on using it after the caller's loop has
// moved on.
QCoro::Task<> ConnectSession::runCommand(QString line) {
    QTextStream err(stderr);
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space belongs to the argument, so "node HK 01" looks for a node
    // named "HK 01".
    const QString arg = line.section(QLatin1Char(' '), 1).trimmed();
    if (verb == QLatin1String("node") && !arg.isEmpty()) {
        // A name missing from the list is still passed on, in a NodeItem that has only its name
        // set.
        NodeItem target;
        target.name = arg;
        for (const NodeItem &n : m_store->proxyNodes())
            if (n.name == arg)
                target = n;
        co_await m_store->switchNode(target);
    } else if (verb == QLatin1String("mode")) {
        const auto mode = clashModeFromName(arg);
        if (!mode) {
            err << "ardoctl connect: mode takes rules, proxy or direct" << Qt::endl;
            co_return;
        }
        co_await m_store->changeRouteMode(*mode);
    } else if (verb == QLatin1String("test")) {
        co_await m_store->updateAllDelay();
        // The test re-filters the list once the lock is free; report after that.
        co_await m_store->nodeMutex.acquire();
        m_store->nodeMutex.release();
        ojson delays = ojson::object();
        for (const NodeItem &n : m_store->proxyNodes())
            delays[n.name.toStdString()] = n.delay;
        QTextStream(stdout) << jsonLine(ojson{{"latencies", delays}}) << Qt::endl;
    } else if (verb == QLatin1String("refresh")) {
        if (ProfileItem *p = m_store->usingProfile()) {
            // The QPointer becomes null if the profile is deleted while the update is waiting.
            const auto r = co_await m_store->updateProfile(QPointer<ProfileItem>(p));
            if (r.isFailure())
                err << r.message.value_or(QString()) << Qt::endl;
        }
    } else {
        err << "ardoctl connect: unknown command: " << line << Qt::endl;
    }
}

// A second signal returns at once, so quit() is started only once. m_stopping is set before the
// wait because the store may report the core as stopped during it.
QCoro::Task<> ConnectSession::shutdown() {
    if (m_stopping)
        co_return;
    m_stopping = true;
    m_ticker.stop();
    const auto stopped = co_await m_store->quit();
    Q_UNUSED(stopped);
    finish(0);
}

} // namespace ardo::cli
