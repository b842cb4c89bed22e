/*
 * Filters the lines of a LogListModel by level and search text, and turns presses on shown rows
 * into selections on the source lines. Rows have two numberings: QML passes shown rows, while
 * m_lines takes source rows, so each method maps between them before touching a line. Changing the
 * level or the search runs the filter again; m_anchor remembers the source line from which a shift
 * press extends.
 */
#include "ui/logs/log_filter_model.h"

namespace ardo {

LogFilterModel::LogFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent) {
    // Lines only come and go at the ends; the proxy keeps the source's order.
    setDynamicSortFilter(true);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &LogFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &LogFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &LogFilterModel::countChanged);
}

void LogFilterModel::setLines(LogListModel *lines) {
    if (lines == m_lines)
        return;
    // Set before setSourceModel, because filterAcceptsRow reads m_lines as soon as the proxy
    // filters the new source.
    m_lines = lines;
    // The old anchor points into the previous model.
    m_anchor = QPersistentModelIndex();
    setSourceModel(lines);
    Q_EMIT linesChanged();
}

void LogFilterModel::setMinLevel(int level) {
    // Clamped before the comparison, so a level beyond Error counts as Error and setting it again
    // does not filter anew.
    const auto clamped = LogLevel(qBound(int(LogLevel::Debug), level, int(LogLevel::Error)));
    if (clamped == m_minLevel)
        return;
    m_minLevel = clamped;
    invalidateFilter();
    Q_EMIT minLevelChanged();
}

void LogFilterModel::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
    Q_EMIT searchChanged();
}

bool LogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    // The list is flat, so a row below a valid parent is never a line.
    if (!m_lines || sourceParent.isValid())
        return false;
    return logLineMatches(m_lines->line(sourceRow), m_minLevel, m_search);
}

int LogFilterModel::rowOfSource(int sourceRow) const {
    if (!m_lines)
        return -1;
    const QModelIndex shown = mapFromSource(m_lines->index(sourceRow));
    return shown.isValid() ? shown.row() : -1;
}

// Shown rows with the source rows 4, 5, 6 and 9 give two calls, 4..6 and 9..9. Callers make sure
// that m_lines is set and the range lies within the shown rows.
void LogFilterModel::selectShown(int first, int last) {
    // Neighbouring shown rows are mostly neighbours in the source too: one change per
    // run of them.
    int runStart = -1, runEnd = -1;
    for (int row = first; row <= last; ++row) {
        const int source = mapToSource(index(row, 0)).row();
        // The test of runStart matters for source row 0: runEnd starts at -1, so row 0 would look
        // like the continuation of a run that never began.
        if (source == runEnd + 1 && runStart >= 0) {
            runEnd = source;
            continue;
        }
        if (runStart >= 0)
            m_lines->setSelected(runStart, runEnd, true);
        runStart = runEnd = source;
    }
    if (runStart >= 0)
        m_lines->setSelected(runStart, runEnd, true);
}

void LogFilterModel::press(int row, int modifiers) {
    if (!m_lines || row < 0 || row >= rowCount())
        return;
    const QModelIndex source = mapToSource(index(row, 0));
    // Control is tested first and so wins over shift. The pressed row becomes the anchor even when
    // it is deselected.
    if (modifiers & Qt::ControlModifier) {
        m_lines->setSelected(source.row(), source.row(), !m_lines->line(source.row()).selected);
        m_anchor = source;
        return;
    }
    // The anchor is kept as a source index, so it follows its line through filter changes. If the
    // line is gone or filtered out, the result is -1 and the press selects one row.
    const int anchor =
        (modifiers & Qt::ShiftModifier) && m_anchor.isValid() ? rowOfSource(m_anchor.row()) : -1;
    clearSelection();
    if (anchor >= 0) {
        selectShown(qMin(anchor, row), qMax(anchor, row));
        return; // the anchor stays for the next extension
    }
    m_lines->setSelected(source.row(), source.row(), true);
    m_anchor = source;
}

void LogFilterModel::selectAll() {
    // Adds to the selection and leaves the anchor where it was.
    if (m_lines && rowCount() > 0)
        selectShown(0, rowCount() - 1);
}

void LogFilterModel::clearSelection() {
    // Clears over all source rows, not just the shown ones, so that no line hidden by the filter
    // stays selected.
    if (m_lines && m_lines->selectedCount() > 0)
        m_lines->setSelected(0, m_lines->rowCount() - 1, false);
}

QString LogFilterModel::selectedText() const {
    QStringList out;
    if (!m_lines || m_lines->selectedCount() == 0)
        return {};
    // Goes by shown rows, so the text follows the order on screen; selected lines that the filter
    // hides are left out but stay selected.
    for (int row = 0; row < rowCount(); ++row) {
        const LogLine &l = m_lines->line(mapToSource(index(row, 0)).row());
        if (l.selected)
            out << formatLogLine(l);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace ardo
