#include "linux/desktop_proxy.h"

#include "base/logger.h"
#include "platform/app_paths.h"

#include <QCoroProcess>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace ardo::host::desktop_proxy {

namespace {

QString markerPath() {
    return QDir(paths::groupDir()).filePath(QStringLiteral("desktop_proxy_port"));
}

// A tool's trimmed output, or a null string when it is missing or fails.
QCoro::Task<QString> output(QString tool, QStringList args) {
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        co_return QString();
    QProcess process;
    // Warnings on standard error stay out of the text that callers compare.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    auto running = qCoro(process);
    // A failed start, five seconds without an end, a crash and a non-zero exit code all give the
    // null string. It equals none of the values the callers look for, so a setting that cannot be
    // read is left alone.
    if (!co_await running.start(path, args) || !co_await running.waitForFinished(std::chrono::seconds(5)) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return QString();
    co_return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Arguments are built before each co_await: GCC 12 miscompiles string literals in a
// co_await expression ("array used as initializer").
QCoro::Task<QString> gsettingsGet(QString schema, QString key) {
    const QStringList args{QStringLiteral("get"), schema, key};
    co_return co_await output(QStringLiteral("gsettings"), args);
}

QCoro::Task<> restoreGnome(int port) {
    // Values as gsettings prints them: strings quoted, numbers bare.
    const QString proxy = QStringLiteral("org.gnome.system.proxy");
    const QString http = QStringLiteral("org.gnome.system.proxy.http");
    const QString mode = co_await gsettingsGet(proxy, QStringLiteral("mode"));
    if (mode != QLatin1String("'manual'"))
        co_return;
    const QString host = co_await gsettingsGet(http, QStringLiteral("host"));
    const QString setPort = co_await gsettingsGet(http, QStringLiteral("port"));
    if (host != QLatin1String("'127.0.0.1'") || setPort != QString::number(port))
        co_return;
    const QStringList none{QStringLiteral("set"), proxy, QStringLiteral("mode"), QStringLiteral("none")};
    co_await output(QStringLiteral("gsettings"), none);
    logInfo() << "the desktop's proxy (GNOME) pointed at a core that is gone; set back to none";
}

// KDE 6's tools first, then KDE 5's.
constexpr const char *kKdeVersions[] = {"6", "5"};

QCoro::Task<> restoreKde(int port) {
    for (const char *version : kKdeVersions) {
        const QString read = QStringLiteral("kreadconfig") + QLatin1String(version);
        const QString write = QStringLiteral("kwriteconfig") + QLatin1String(version);
        // The first version whose write tool is installed decides: after its check the loop ends,
        // whether or not anything was reset, so version 5 is tried only where version 6's tool is
        // missing.
        if (QStandardPaths::findExecutable(write).isEmpty())
            continue;
        // The list ends in --key, so the key's name has to be the next argument appended.
        const QStringList group{QStringLiteral("--file"), QStringLiteral("kioslaverc"),
                                QStringLiteral("--group"), QStringLiteral("Proxy Settings"),
                                QStringLiteral("--key")};
        const QStringList readType = group + QStringList{QStringLiteral("ProxyType")};
        const QStringList readHttp = group + QStringList{QStringLiteral("httpProxy")};
        const QString type = co_await output(read, readType);
        const QString httpProxy = co_await output(read, readHttp);
        if (type != QLatin1String("1") || httpProxy != QStringLiteral("http://127.0.0.1:%1").arg(port))
            co_return;
        const QStringList writeNone = group + QStringList{QStringLiteral("ProxyType"), QStringLiteral("0")};
        co_await output(write, writeNone);
        // Running KDE programs read the change on this signal, as after the core's own.
        const QStringList signal{QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
                                 QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"),
                                 QStringLiteral("string:''")};
        co_await output(QStringLiteral("dbus-send"), signal);
        logInfo() << "the desktop's proxy (KDE) pointed at a core that is gone; set back to none";
        co_return;
    }
}

} // namespace

int requestedPort(const nlohmann::ordered_json &config) {
    const auto inbounds = config.find("inbounds");
    if (inbounds == config.end() || !inbounds->is_array())
        return 0;
    for (const auto &inbound : *inbounds) {
        if (!inbound.is_object() || inbound.value("set_system_proxy", false) != true)
            continue;
        const auto port = inbound.find("listen_port");
        // The first inbound with both the flag and an integer port wins. A flagged one whose port
        // is missing or a string such as "2080" is passed over, and the search goes on.
        if (port != inbound.end() && port->is_number_integer())
            return port->get<int>();
    }
    return 0;
}

void remember(int port) {
    if (port <= 0) {
        QFile::remove(markerPath());
        return;
    }
    // QSaveFile writes to a temporary file and replaces the marker on commit, so a reader finds
    // the old port or the new one, never half a number.
    QSaveFile marker(markerPath());
    if (marker.open(QIODevice::WriteOnly)) {
        marker.write(QByteArray::number(port) + '\n');
        marker.commit();
    }
}

int remembered() {
    QFile marker(markerPath());
    if (!marker.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const int port = marker.readAll().trimmed().toInt(&ok);
    // The file may hold anything, so only a whole number from 1 to 65535 counts: "2080" with its
    // newline gives 2080, while an empty file, "abc" or "70000" gives 0.
    return ok && port > 0 && port < 65536 ? port : 0;
}

QCoro::Task<> restore(int port) {
    if (port > 0) {
        co_await restoreGnome(port);
        co_await restoreKde(port);
    }
    // Cleared last, and for port 0 too: if the program ends during the awaits above, the marker is
    // still there and remembered can return the port at a later start.
    remember(0);
}

} // namespace ardo::host::desktop_proxy
