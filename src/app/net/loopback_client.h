// Requests to our own processes on 127.0.0.1: the core's control API, the helper
// process and the host's readiness probe. Only to a port whose listeners all belong
// to this user (no request is made otherwise; the reply says why), checked at the
// port's first use and again after a request without answer or forgetCheckedPorts(). Never through a
// proxy from the environment,
// no redirect followed, always a time limit and a cap on the answer's size, and every
// reply deleted however the request ends.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>

namespace ardo {

struct LoopbackReply {
    int status = 0;  // the HTTP status; 0 when no HTTP answer came
    QByteArray body; // the answer's body, of any status
    bool timedOut = false;
    bool tooLarge = false; // cut at the size cap; status and body are then empty
    QString error;         // why no answer came (empty when one did)

    bool answered() const { return status != 0; }
    bool ok() const { return status >= 200 && status < 300; }
};

class LoopbackClient {
public:
    static constexpr int kDefaultTimeoutMs = 5000;
    static constexpr qint64 kDefaultMaxBody = qint64(64) * 1024 * 1024;

    LoopbackClient();

    // Checks every port's listener again at its next use (the core started or stopped).
    static void forgetCheckedPorts();

    // A request without a transfer timeout of its own gets kDefaultTimeoutMs.
    QCoro::Task<LoopbackReply> send(QNetworkRequest request, QByteArray verb = QByteArrayLiteral("GET"),
                                    QByteArray body = {}, qint64 maxBody = kDefaultMaxBody);

private:
    QNetworkAccessManager m_network;
};

} // namespace ardo
