// The program's own log for the Logs page: a Qt message handler, chained in front of
// the one before it, that keeps every record in a ring and appends it to
// program.log beside the core's log (rotated to program.log.1 at kFileBound bytes).
// It records only what the logger is given, and the logger never gets secrets.
#pragma once

#include "ui/logs/log_list_model.h"

#include <QFile>
#include <QMutex>
#include <QObject>

#include <vector>

namespace ardo {

class ProgramLog : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFileBound = qint64(1024) * 1024; // bytes

    static ProgramLog *instance();
    // Installs the handler once; later calls only point the file at the current group
    // directory.
    static void install();
    static QString fileName() { return QStringLiteral("program.log"); }

    LogListModel *lines() { return &m_lines; }
    // Moves the records taken on any thread into the ring; runs queued on this thread.
    Q_INVOKABLE void flush();
    // Keeps one record, from any thread.
    void record(LogLine line);

private:
    ProgramLog();
    void writeToFile(const LogLine &line);
    void pointFileAt(const QString &path);

    LogListModel m_lines;
    QMutex m_mutex; // guards what follows
    std::vector<LogLine> m_pending;
    bool m_flushQueued = false;
    QString m_path;
    QFile m_file;
    qint64 m_fileSize = 0;
};

} // namespace ardo
