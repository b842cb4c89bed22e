// The runner backend for platforms without a system tunnel service: a local helper
// program that runs the core, driven by form POSTs on the loopback address. The
// core handler does not select it on Linux; it is kept so that its branch is defined.
//
// The helper must prove nothing, but the caller must: every request carries the
// access value "key". It is the setting HELPER_ACCESS_KEY when that is set; by
// default a random value made once per run, which runKite hands to the helper on its
// standard input (one line), so no value is built into the program.
#pragma once

#include "base/types.h"
#include "net/loopback_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace ardo::helper_process {

// The helper's address: the setting HELPER_URL followed by path.
QUrl helperUrl(const QString &path);
// The access value sent as "key" (see above).
QString accessKey();

// Starts <program dir>/kite/kite without arguments, hands it the access value and
// logs its output with the prefix "Kite: ". Always a success.
Result<int> runKite();
// Asks the helper to run the core with the configuration; throws APPException
// (the localised "Failed To Start Core.") when the helper cannot be reached or refuses.
QCoro::Task<> runCoreKite(QString config);
// Asks the helper to stop the core; failures are logged. Always a success.
QCoro::Task<Result<int>> closeCoreKite();
// A form POST with the access value added, every value in its text form, the
// helper's Origin, and a five-second limit.
QCoro::Task<LoopbackReply> httpPost(QUrl url, QVariantMap fields);

} // namespace ardo::helper_process
