// The in-process method channel between the library and the host program: a method
// name plus one argument value (strings, maps, lists, numbers); the reply is a value,
// an error (code, message) or "not implemented", delivered asynchronously and exactly
// once per call.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace ardo {

struct ChannelReply {
    enum class Kind { Value, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    static ChannelReply success(QVariant v = {}) { return {Kind::Value, std::move(v), {}, {}}; }
    static ChannelReply error(QString code, QString message = {}) {
        return {Kind::Error, {}, std::move(code), std::move(message)};
    }
    static ChannelReply notImplemented() { return {}; }
    bool isValue() const { return kind == Kind::Value; }
};

// Hands a handler's reply back to the caller; only the first call counts. A reply
// dropped without being sent answers "not implemented", so a caller never waits forever.
class ReplySink {
public:
    using Deliver = std::function<void(ChannelReply)>;
    explicit ReplySink(Deliver deliver);
    void operator()(ChannelReply reply) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

class MethodCallHandler {
public:
    virtual ~MethodCallHandler() = default;
    virtual void handle(const QString &method, const QVariant &argument, ReplySink reply) = 0;
};

class MethodChannel : public QObject {
    Q_OBJECT
public:
    // The channel of that name, created on first use; lives for the process.
    static MethodChannel *named(const QString &name);
    // The channel the host answers: application identifier + "/native".
    static MethodChannel *native();

    QString name() const { return m_name; }
    // Installed by the host program before the library's entry point runs.
    void setMethodCallHandler(MethodCallHandler *handler) { m_handler = handler; }
    MethodCallHandler *handler() const { return m_handler; }

    QCoro::Task<ChannelReply> invokeMethod(QString method, QVariant argument = {});

private:
    explicit MethodChannel(QString name);
    QString m_name;
    MethodCallHandler *m_handler = nullptr;
};

} // namespace ardo
