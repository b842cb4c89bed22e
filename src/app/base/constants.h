// Process-wide values shared by modules that hold no reference to the store.
#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace ardo {

// The application's version text: "other" until readVersion has run.
QString version();
void setVersion(const QString &v);

// Copy of the store's directAPIPort for the HTTP download and the configuration
// builder; unset until the store first loads or assigns it.
std::optional<int> directPort();
void setDirectPort(std::optional<int> port);
// Whether downloads go through the direct inbound: while our core runs (the core
// handler keeps this), or when a tool was given the port to use.
bool directInboundInUse();
void setDirectInboundInUse(bool inUse);

// The one-second pause of polling loops. Tests shorten it instead of sleeping.
QCoro::Task<> delay();
void setDelayDuration(std::chrono::milliseconds d);
std::chrono::milliseconds delayDuration();

} // namespace ardo
