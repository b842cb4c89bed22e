// Follows the core's log file into a line model, as `tail -F` does: new bytes are read
// as they come; a rotated file (renamed aside, a new one made) is read to its end
// before the new one is opened, and a cut file is read again from its start.
//
// The file rather than the control API's /logs stream: the file holds the lines
// written before the API listens and after the core has died, which are the ones that
// tell why a start failed, and it keeps the earlier runs.
#pragma once

#include "ui/logs/log_list_model.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QObject>

namespace ardo {

class LogFileFollower : public QObject {
    Q_OBJECT
public:
    // A partial line longer than this is taken as a line of its own.
    static constexpr qsizetype kMaxPartial = 64 * 1024;

    LogFileFollower(QString path, LogListModel *into, QObject *parent = nullptr);

    QString path() const { return m_path; }
    // Reads the rotated file and the current one, then follows the current one.
    void start();
    // Reads what is new now; the watcher calls it, and so may anyone who needs the
    // latest lines at once.
    void poll();

private:
    bool openCurrent();
    void readAvailable(std::vector<LogLine> &out);
    void readWhole(const QString &path, std::vector<LogLine> &out);
    void splitLines(const QByteArray &bytes, std::vector<LogLine> &out);
    void watch();

    QString m_path;
    LogListModel *m_into;
    QFileSystemWatcher m_watcher;
    QFile m_file;
    quint64 m_inode = 0;
    QByteArray m_partial;
};

} // namespace ardo
