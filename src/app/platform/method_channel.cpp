/*
 * Carries a call from invokeMethod to the installed handler and brings the reply back as the
 * coroutine's result. The reply passes through a ReplySink, whose copies share one state so that
 * it is delivered once, and then through the event loop into a PendingCall, where the waiting
 * coroutine picks it up.
 */
#include "platform/method_channel.h"

#include "base/logger.h"
#include "settings/build_settings.h"

#include <QCoroSignal>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace ardo {

struct ReplySink::State {
    Deliver deliver;
    bool sent = false;
    // Runs when the last copy of the sink is gone, so a handler may keep a copy and answer later.
    ~State() {
        if (!sent && deliver)
            deliver(ChannelReply::notImplemented());
    }
};

ReplySink::ReplySink(Deliver deliver)
    : m_state(std::make_shared<State>()) {
    m_state->deliver = std::move(deliver);
}

void ReplySink::operator()(ChannelReply reply) const {
    if (m_state->sent) {
        logWarning() << "channel handler replied twice; the second reply is dropped";
        return;
    }
    // Set before delivering, so a second reply made from inside deliver is dropped and the
    // destructor does not answer again.
    m_state->sent = true;
    m_state->deliver(std::move(reply));
}

namespace {

class PendingCall : public QObject {
    Q_OBJECT
public:
    void resolve(ChannelReply reply) {
        m_reply = std::move(reply);
        m_done = true;
        Q_EMIT replied();
    }
    bool done() const { return m_done; }
    ChannelReply take() { return std::move(m_reply); }

Q_SIGNALS:
    void replied();

private:
    ChannelReply m_reply;
    bool m_done = false;
};

} // namespace

MethodChannel::MethodChannel(QString name)
    : m_name(std::move(name)) {}

MethodChannel *MethodChannel::named(const QString &name) {
    // Channels live for the process.
    static auto *channels = new QHash<QString, MethodChannel *>;
    auto it = channels->find(name);
    if (it == channels->end())
        it = channels->insert(name, new MethodChannel(name));
    return *it;
}

MethodChannel *MethodChannel::native() {
    return named(settings::appId() + QStringLiteral("/native"));
}

QCoro::Task<ChannelReply> MethodChannel::invokeMethod(QString method, QVariant argument) {
    auto pending = std::make_unique<PendingCall>();
    // The coroutine owns the PendingCall, but a handler may hold the sink for longer. The guarded
    // pointer becomes null when the object is destroyed, and a late reply is then discarded.
    QPointer<PendingCall> target = pending.get();
    {
        // Replies always arrive through the event loop, never inside the call. The
        // sink leaves this scope so that a handler that drops it unanswered resolves
        // the call instead of leaving it waiting.
        ReplySink sink([target](ChannelReply reply) {
            QTimer::singleShot(0, target, [target, reply = std::move(reply)]() mutable {
                if (target)
                    target->resolve(std::move(reply));
            });
        });
        if (m_handler)
            m_handler->handle(method, argument, std::move(sink));
        else
            sink(ChannelReply::notImplemented());
    }
    // If the handler ran an event loop of its own, the reply may have arrived already; its signal
    // is then past, and waiting for it would never end.
    if (!pending->done())
        co_await qCoro(pending.get(), &PendingCall::replied);
    co_return pending->take();
}

} // namespace ardo

#include "method_channel.moc"
