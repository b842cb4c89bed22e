/*
 * Feeds a log file and its rotated predecessor into the line model, then reads on at each change
 * the watcher reports. start loads what exists; poll then collects new bytes, deals with rotation
 * or truncation and appends the lines in one batch. All bytes pass through splitLines, which keeps
 * an unfinished line in m_partial between reads. The position of m_file marks what has been read,
 * and m_inode tells whether the path still names the open file.
 */
#include "ui/logs/log_file_follower.h"

#include <QDateTime>
#include <QFileInfo>

#include <sys/stat.h>

namespace ardo {

namespace {

// The file's identity: a rotation gives the name a new one.
quint64 inodeOf(const QString &path) {
    // 0 stands for a file that cannot be found; poll then does not try to open one.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

LogFileFollower::LogFileFollower(QString path, LogListModel *into, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_into(into) {
    // Both signals lead to the same slot, as poll works out for itself what has changed.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LogFileFollower::poll);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LogFileFollower::poll);
}

void LogFileFollower::start() {
    std::vector<LogLine> lines;
    // The rotated file comes first because its lines are older.
    readWhole(m_path + QStringLiteral(".1"), lines);
    if (openCurrent())
        readAvailable(lines);
    m_into->append(std::move(lines));
    watch();
}

void LogFileFollower::watch() {
    // The folder tells of the file's creation and renaming, the file of its writes.
    const QString dir = QFileInfo(m_path).absolutePath();
    // Runs after every poll, because QFileSystemWatcher drops a file that was renamed or removed;
    // the new file under that name has to be added again.
    if (!m_watcher.directories().contains(dir) && QFileInfo::exists(dir))
        m_watcher.addPath(dir);
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
}

bool LogFileFollower::openCurrent() {
    m_file.close();
    // A fragment of the previous file must not be joined to the first line of this one.
    m_partial.clear();
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_inode = 0;
        return false;
    }
    m_inode = inodeOf(m_path);
    return true;
}

void LogFileFollower::poll() {
    std::vector<LogLine> lines;
    const quint64 inode = inodeOf(m_path);
    if (m_file.isOpen()) {
        // What the old file got before it was renamed aside is still to be read.
        readAvailable(lines);
        if (inode != m_inode) {
            // The old file is finished, so a newline is fed in to push out its last, unended line.
            if (!m_partial.isEmpty())
                splitLines(QByteArray("\n"), lines);
            m_file.close();
        } else if (m_file.size() < m_file.pos()) {
            // Cut in place: read again from the start.
            m_file.seek(0);
            // The fragment came from content that is gone.
            m_partial.clear();
            readAvailable(lines);
        }
    }
    // Covers both a file just closed by rotation and one that did not exist before.
    if (!m_file.isOpen() && inode != 0 && openCurrent())
        readAvailable(lines);
    m_into->append(std::move(lines));
    watch();
}

void LogFileFollower::readAvailable(std::vector<LogLine> &out) {
    if (!m_file.isOpen())
        return;
    const QByteArray bytes = m_file.readAll();
    if (!bytes.isEmpty())
        splitLines(bytes, out);
}

void LogFileFollower::readWhole(const QString &path, std::vector<LogLine> &out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    splitLines(file.readAll(), out);
    // An unended last line would otherwise be lost when openCurrent clears m_partial.
    if (!m_partial.isEmpty())
        splitLines(QByteArray("\n"), out);
}

void LogFileFollower::splitLines(const QByteArray &bytes, std::vector<LogLine> &out) {
    // One arrival time serves the whole batch; parseCoreLine uses it for lines without a timestamp
    // of their own.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        // No newline yet: "ab" and then "c\nd" give the line "abc", with "d" left waiting.
        if (end < 0) {
            m_partial += QByteArrayView(bytes).sliced(from);
            // Bounds the memory a stream without newlines can take; what follows counts as a new
            // line.
            if (m_partial.size() > kMaxPartial) {
                out.push_back(parseCoreLine(m_partial, now));
                m_partial.clear();
            }
            return;
        }
        const QByteArrayView piece = QByteArrayView(bytes).sliced(from, end - from);
        if (m_partial.isEmpty()) {
            if (!piece.trimmed().isEmpty())
                out.push_back(parseCoreLine(piece, now));
        } else {
            m_partial += piece;
            out.push_back(parseCoreLine(m_partial, now));
            m_partial.clear();
        }
        from = end + 1;
    }
}

} // namespace ardo
