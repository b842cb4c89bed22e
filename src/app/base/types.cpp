/*
 * Converts the enums to and from text and small integers, and turns exceptions into display text.
 * The valueName overloads are the one source of the names: toText puts the type's name in front,
 * and clashModeFromName searches through them.
 */
#include "base/types.h"

namespace ardo {

QString valueName(ErrorType v) {
    switch (v) {
    case ErrorType::failedToDoHTTP:
        return QStringLiteral("failedToDoHTTP");
    case ErrorType::noProfileSeleted:
        return QStringLiteral("noProfileSeleted");
    case ErrorType::profileUnpay:
        return QStringLiteral("profileUnpay");
    // The last case leaves the switch for the shared return, so a value outside the enum still
    // gets a text.
    case ErrorType::unknow:
        break;
    }
    return QStringLiteral("unknow");
}

QString valueName(CoreStatus v) {
    switch (v) {
    case CoreStatus::stopped:
        return QStringLiteral("stopped");
    case CoreStatus::loading:
        return QStringLiteral("loading");
    case CoreStatus::running:
        break;
    }
    return QStringLiteral("running");
}

QString valueName(ClashModeType v) {
    switch (v) {
    case ClashModeType::rules:
        return QStringLiteral("rules");
    case ClashModeType::proxy:
        return QStringLiteral("proxy");
    case ClashModeType::direct:
        break;
    }
    return QStringLiteral("direct");
}

QString valueName(IPRoute v) {
    switch (v) {
    case IPRoute::none:
        return QStringLiteral("none");
    case IPRoute::localDNS:
        return QStringLiteral("localDNS");
    case IPRoute::remoteDNS:
        break;
    }
    return QStringLiteral("remoteDNS");
}

QString toText(CoreStatus v) {
    return QStringLiteral("CoreStatus.") + valueName(v);
}
QString toText(ClashModeType v) {
    return QStringLiteral("ClashModeType.") + valueName(v);
}
QString toText(IPRoute v) {
    return QStringLiteral("IPRoute.") + valueName(v);
}

std::optional<ClashModeType> clashModeFromIndex(long long index) {
    // Tested before the cast, so -1 or 3 gives nullopt instead of an enum value that no case
    // names.
    if (index < 0 || index > 2)
        return std::nullopt;
    return static_cast<ClashModeType>(index);
}

std::optional<IPRoute> ipRouteFromIndex(long long index) {
    if (index < 0 || index > 2)
        return std::nullopt;
    return static_cast<IPRoute>(index);
}

// The match is exact and case-sensitive: "rules" is found, while "Rules" and the toText form
// "ClashModeType.rules" are not.
std::optional<ClashModeType> clashModeFromName(const QString &name) {
    for (auto v : {ClashModeType::rules, ClashModeType::proxy, ClashModeType::direct})
        if (valueName(v) == name)
            return v;
    return std::nullopt;
}

// Needs the exception by reference, since the dynamic_cast finds an APPException by its runtime
// type; for others what() is decoded as UTF-8.
QString exceptionText(const std::exception &e) {
    if (const auto *app = dynamic_cast<const APPException *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

} // namespace ardo
