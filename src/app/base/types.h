// Shared records and enumerations exchanged by every subsystem.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>
#include <string>

namespace ardo {
// QML names these enumerations as Ardo.CoreStatus.running and so on.
Q_NAMESPACE
QML_NAMED_ELEMENT(Ardo)

// Enumerations are persisted by index, so the order of the values is part of the
// preference document's format.
enum class ErrorType { failedToDoHTTP, noProfileSeleted, profileUnpay, unknow };
enum class CoreStatus { stopped, loading, running };
Q_ENUM_NS(CoreStatus)
enum class ClashModeType { rules, proxy, direct };
Q_ENUM_NS(ClashModeType)
enum class IPRoute { none, localDNS, remoteDNS };
Q_ENUM_NS(IPRoute)
// The window's destinations, in the order of the navigation.
enum class ScreenId { dashboard, profiles, settings, nodes, connections };
Q_ENUM_NS(ScreenId)

QString valueName(ErrorType v);
QString valueName(CoreStatus v);
QString valueName(ClashModeType v);
QString valueName(IPRoute v);

// "CoreStatus.running" and so on.
QString toText(CoreStatus v);
QString toText(ClashModeType v);
QString toText(IPRoute v);

// Index decoding for persisted enumerations; nullopt when out of range.
std::optional<ClashModeType> clashModeFromIndex(long long index);
std::optional<IPRoute> ipRouteFromIndex(long long index);
std::optional<ClashModeType> clashModeFromName(const QString &name);

// The user-facing failure of an inner operation; its text form is the message.
class APPException : public std::exception {
public:
    explicit APPException(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Outcome of an operation that screens and the store call.
template <typename T> struct Result {
    std::optional<T> value;
    std::optional<QString> message;
    std::optional<ErrorType> errorType;
    std::optional<QString> stackTrace;
    bool failed = false;

    bool isFailure() const { return message.has_value() || errorType.has_value() || failed; }

    static Result success(T v) {
        Result r;
        r.value = std::move(v);
        return r;
    }
    static Result failure(QString msg, ErrorType type = ErrorType::unknow,
                          std::optional<QString> trace = {}) {
        Result r;
        r.failed = true;
        r.message = std::move(msg);
        r.errorType = type;
        r.stackTrace = std::move(trace);
        return r;
    }
};

// The text form of a caught exception, as shown to the user.
QString exceptionText(const std::exception &e);

} // namespace ardo
