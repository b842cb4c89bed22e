/*
 * Defines the category that logInfo and logError write to; QT_NO_DEBUG raises its default
 * threshold from info to warnings.
 */
#include "state/logger.h"

#ifdef QT_NO_DEBUG
Q_LOGGING_CATEGORY(ardoLog, "ardo", QtWarningMsg)
#else
Q_LOGGING_CATEGORY(ardoLog, "ardo", QtInfoMsg)
#endif
