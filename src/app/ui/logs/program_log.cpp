#include "ui/logs/program_log.h"

#include "platform/app_paths.h"

#include <QDateTime>
#include <QMutexLocker>

namespace ardo {

namespace {

QtMessageHandler previousHandler = nullptr;
// A record made while one is being kept (a warning from the file or the model) would
// come back here: it goes to the previous handler only.
thread_local bool inHandler = false;

LogLevel levelOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return LogLevel::Debug;
    case QtInfoMsg:
        return LogLevel::Info;
    case QtWarningMsg:
        return LogLevel::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return LogLevel::Error;
    }
    return LogLevel::Info;
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Kept first: the handler before may end the process on a fatal record.
    if (!inHandler) {
        inHandler = true;
        LogLine line;
        line.time = QDateTime::currentMSecsSinceEpoch();
        line.level = levelOf(type);
        line.category = QString::fromLatin1(context.category ? context.category : "default");
        line.text = message;
        ProgramLog::instance()->record(std::move(line));
        inHandler = false;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

ProgramLog::ProgramLog()
    : m_lines(LogListModel::kCapacity) {}

ProgramLog *ProgramLog::instance() {
    static auto *log = new ProgramLog;
    return log;
}

void ProgramLog::install() {
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(handleMessage);
        return true;
    }();
    Q_UNUSED(installed);
    instance()->pointFileAt(paths::groupDir() + QLatin1Char('/') + fileName());
}

void ProgramLog::pointFileAt(const QString &path) {
    const QMutexLocker lock(&m_mutex);
    if (path == m_path)
        return;
    m_file.close();
    m_path = path;
}

void ProgramLog::record(LogLine line) {
    const QMutexLocker lock(&m_mutex);
    writeToFile(line);
    // Without an event loop nothing flushes: the waiting records are bounded too.
    if (m_pending.size() >= LogListModel::kCapacity)
        m_pending.erase(m_pending.begin());
    m_pending.push_back(std::move(line));
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, "flush", Qt::QueuedConnection);
    }
}

void ProgramLog::writeToFile(const LogLine &line) {
    if (m_path.isEmpty())
        return;
    const QByteArray bytes = formatLogLine(line).toUtf8() + '\n';
    if (m_file.isOpen() && m_fileSize + bytes.size() > kFileBound) {
        m_file.close();
        QFile::remove(m_path + QStringLiteral(".1"));
        QFile::rename(m_path, m_path + QStringLiteral(".1"));
    }
    if (!m_file.isOpen()) {
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_fileSize = m_file.size();
    }
    m_fileSize += m_file.write(bytes.right(kFileBound));
    m_file.flush();
}

void ProgramLog::flush() {
    std::vector<LogLine> taken;
    {
        const QMutexLocker lock(&m_mutex);
        taken.swap(m_pending);
        m_flushQueued = false;
    }
    inHandler = true; // the model's own warnings stay out of the ring
    m_lines.append(std::move(taken));
    inHandler = false;
}

} // namespace ardo
