/*
 * Starts the local helper program and asks it, by form posts, to run or stop the core. runKite
 * writes the value of accessKey to the helper's standard input and httpPost adds the same value to
 * each request, so both must take it from that one function. A failed post becomes an exception in
 * runCoreKite but only a log entry in closeCoreKite. runKite does not wait for the program to come
 * up, so its result does not tell whether posts will be answered.
 */
#include "core/runner/helper_process.h"

#include "base/logger.h"
#include "l10n/app_localizations.h"
#include "net/loopback_client.h"
#include "platform/child_process.h"
#include "settings/build_settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>

#include <memory>

namespace ardo::helper_process {

namespace {

QString randomKey() {
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange counts 32-bit words, so the 32 bytes are 32 / 4 = 8 of them. The hex text has 64
    // characters and no line break, so it fits the single line runKite writes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

QByteArray formBody(const QVariantMap &fields) {
    // Each part percent-encoded: a '+' or '&' in the configuration must survive.
    QByteArray body;
    // A QVariantMap runs in key order: key = k and config = a&b become config=a%26b&key=k.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value().toString());
    }
    return body;
}

} // namespace

QUrl helperUrl(const QString &path) {
    return QUrl(settings::value(QStringLiteral("HELPER_URL")) + path);
}

QString accessKey() {
    QString configured = settings::value(QStringLiteral("HELPER_ACCESS_KEY"));
    if (!configured.isEmpty())
        return configured;
    // Made once and kept until the program ends; a fresh value per call would not match the one
    // the helper was given.
    static const QString perRun = randomKey();
    return perRun;
}

Result<int> runKite() {
    // Becomes null once the ended process object is deleted, so a later call can start the helper
    // again.
    static QPointer<QProcess> helper;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kite/kite");
    if (helper && helper->state() != QProcess::NotRunning)
        return Result<int>::success(0);
    if (!QFileInfo(program).isExecutable()) {
        logError() << "helper process not found:" << program;
        return Result<int>::success(0);
    }
    auto *process = new QProcess(QCoreApplication::instance());
    helper = process;
    endWithParent(*process);
    auto print = [](const QByteArray &data) {
        const QString text = QString::fromUtf8(data);
        if (!text.isEmpty())
            logInfo() << QStringLiteral("Kite: ") + text;
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [process, print] { print(process->readAllStandardOutput()); });
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process, print] { print(process->readAllStandardError()); });
    // finished is not emitted when the program could not start, so that case needs its own
    // deletion; after a crash finished still follows.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        logError() << "helper process:" << process->errorString();
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(program, {});
    process->write(accessKey().toUtf8() + '\n');
    // Takes effect after the pending line is written, so the helper gets the line and then the end
    // of input.
    process->closeWriteChannel();
    return Result<int>::success(0);
}

QCoro::Task<LoopbackReply> httpPost(QUrl url, QVariantMap fields) {
    fields.insert(QStringLiteral("key"), accessKey());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Origin", helperUrl(QString()).adjusted(QUrl::RemovePath).toString().toUtf8());
    LoopbackClient client;
    co_return co_await client.send(request, QByteArrayLiteral("POST"), formBody(fields));
}

QCoro::Task<> runCoreKite(QString config) {
    QVariantMap fields;
    fields.insert(QStringLiteral("config"), config);
    fields.insert(QStringLiteral("inboudPorts"), QStringLiteral("[]"));
    const LoopbackReply response =
        co_await httpPost(helperUrl(QStringLiteral("/run_core")), std::move(fields));
    if (!response.ok()) {
        logError() << "helper refused to run the core:" << response.status << response.error;
        throw APPException(appLocalizations().failedToStartCore());
    }
}

QCoro::Task<Result<int>> closeCoreKite() {
    const LoopbackReply response = co_await httpPost(helperUrl(QStringLiteral("/close_core")), QVariantMap());
    if (!response.ok())
        logError() << "helper did not stop the core:" << response.status << response.error;
    co_return Result<int>::success(0);
}

} // namespace ardo::helper_process
