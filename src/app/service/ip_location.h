// The machine's public IP address and country, asked once per run of a primary
// IP-geolocation service (at "/") and, when it fails, of a fallback (at "/json").
// Both are build settings (IP_LOOKUP_PRIMARY, IP_LOOKUP_FALLBACK).
#pragma once

#include "base/types.h"
#include "l10n/app_localizations.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace ardo {

struct IPInfo {
    QString ip;
    Locale locale; // language always "zh"; country from the service, may be empty
    QString flag;  // the Chinese flag for CN, else ""

    IPInfo() = default;
    IPInfo(QString ip, Locale locale);
    // flag, " ", locale ("zh_CN" or "zh"), "(", ip, ")"
    QString toString() const;
};

// An answer body: "ip" required text, "country_code" text or null. Throws otherwise.
IPInfo parseIPAnswer(const QByteArray &body);

QCoro::Task<IPInfo> _lookupPrimary();
QCoro::Task<IPInfo> _lookupFallback();
// The primary, else the fallback; a failure with message "" when both fail.
QCoro::Task<Result<IPInfo>> getIP();
// getIP, keeping a success as currentIPInfo.
QCoro::Task<Result<IPInfo>> getLocalIP();
QCoro::Task<> initIPinfo();

std::optional<IPInfo> currentIPInfo();
void resetCurrentIPInfo(); // tests

} // namespace ardo
