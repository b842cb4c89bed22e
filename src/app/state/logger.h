// The shared leveled logger. Info records only in development builds; errors always.
// Never log secrets, subscription addresses or the core configuration.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(ardoLog)

#define logInfo() qCInfo(ardoLog).noquote()
#define logError() qCCritical(ardoLog).noquote()
