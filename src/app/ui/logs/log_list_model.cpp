/*
 * Shows a ring of log lines to Qt views as a flat list, the oldest line at row 0, and keeps a
 * running count of the selected ones. Changes to the ring sit between the model's begin and end
 * calls, and drops, resets and selection changes report their effect on the count through
 * countSelected. A separate search over the model finds the rows around its last error.
 */
#include "ui/logs/log_list_model.h"

namespace ardo {

LogListModel::LogListModel(std::size_t capacity, QObject *parent)
    : QAbstractListModel(parent)
    , m_ring(capacity) {}

int LogListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_ring.size());
}

QVariant LogListModel::data(const QModelIndex &index, int role) const {
    // Stops an out-of-range row before line(), where the ring would wrap it modulo the capacity
    // onto another slot.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LogLine &l = line(index.row());
    switch (role) {
    case TimeRole:
        return formatLogTime(l.time);
    case LevelRole:
        return int(l.level);
    case LevelNameRole:
        return levelName(l.level);
    case CategoryRole:
        return l.category;
    case TextRole:
    case Qt::DisplayRole:
        return l.text;
    case SelectedRole:
        return l.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> LogListModel::roleNames() const {
    return {{TimeRole, "time"},         {LevelRole, "level"}, {LevelNameRole, "levelName"},
            {CategoryRole, "category"}, {TextRole, "text"},   {SelectedRole, "selected"}};
}

void LogListModel::append(std::vector<LogLine> lines) {
    // In either case no line would be added, and the insertion would announce the invalid range
    // first to first - 1.
    if (lines.empty() || m_ring.capacity() == 0)
        return;
    // Of a batch larger than the ring only its end can stay.
    std::size_t from = lines.size() > m_ring.capacity() ? lines.size() - m_ring.capacity() : 0;
    const std::size_t added = lines.size() - from;
    // Room is made first, because pushBack on a full ring drops a line by itself and views would
    // not hear of it. With 9990 of 10000 lines held and 30 coming, rows 0 to 19 go and the new
    // lines become rows 9970 to 9999.
    if (const std::size_t drop = m_ring.overflow(added); drop > 0) {
        beginRemoveRows({}, 0, int(drop) - 1);
        int unselected = 0;
        // Counted before dropFront, which resets the slots and their selected flags.
        for (std::size_t i = 0; i < drop; ++i)
            unselected -= m_ring.at(i).selected ? 1 : 0;
        m_ring.dropFront(drop);
        endRemoveRows();
        countSelected(unselected);
    }
    const int first = int(m_ring.size());
    beginInsertRows({}, first, first + int(added) - 1);
    for (; from < lines.size(); ++from)
        m_ring.pushBack(std::move(lines[from]));
    endInsertRows();
    Q_EMIT countChanged();
}

void LogListModel::clear() {
    if (m_ring.size() == 0)
        return;
    beginResetModel();
    m_ring.clear();
    endResetModel();
    Q_EMIT countChanged();
    countSelected(-m_selectedCount);
}

void LogListModel::setSelected(int first, int last, bool selected) {
    if (first < 0 || last >= rowCount() || first > last)
        return;
    int delta = 0;
    for (int row = first; row <= last; ++row) {
        LogLine &l = m_ring.at(std::size_t(row));
        // Adds 1, -1, or 0 for a row already in the wanted state, so repeating a selection leaves
        // the count alone.
        delta += int(selected) - int(l.selected);
        l.selected = selected;
    }
    Q_EMIT dataChanged(index(first), index(last), {SelectedRole});
    countSelected(delta);
}

void LogListModel::countSelected(int delta) {
    if (delta == 0)
        return;
    m_selectedCount += delta;
    Q_EMIT selectedCountChanged();
}

// Searches back for the last error, then extends upwards over warnings and errors: Info, Warning,
// Error, Warning, Error, Info gives {1, 4}. Without an error both are the last row, which is -1
// for an empty log.
std::pair<int, int> failureRows(const LogListModel &lines) {
    const int count = lines.rowCount();
    int last = count - 1;
    while (last >= 0 && lines.line(last).level < LogLevel::Error)
        --last;
    if (last < 0)
        return {count - 1, count - 1};
    int first = last;
    while (first > 0 && lines.line(first - 1).level >= LogLevel::Warning)
        --first;
    return {first, last};
}

} // namespace ardo
