// The Logs page's view of one source: the lines at or above a level that hold the
// search text. A proxy over the ring's model: it keeps row numbers, never copies of
// lines. Selection is kept on the lines themselves, so it scrolls away with them.
#pragma once

#include "ui/logs/log_line.h"
#include "ui/logs/log_list_model.h"

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace ardo {

class LogFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the Logs page")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(ardo::LogListModel *lines READ lines NOTIFY linesChanged FINAL)
    Q_PROPERTY(int minLevel READ minLevel WRITE setMinLevel NOTIFY minLevelChanged FINAL)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged FINAL)
public:
    explicit LogFilterModel(QObject *parent = nullptr);

    void setLines(LogListModel *lines);
    LogListModel *lines() const { return m_lines; }

    int count() const { return rowCount(); }
    int minLevel() const { return int(m_minLevel); }
    void setMinLevel(int level);
    QString search() const { return m_search; }
    void setSearch(const QString &search);

    // A press on a shown row: alone, toggled (control), or the range from the last
    // pressed row (shift).
    Q_INVOKABLE void press(int row, int modifiers);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // The shown lines that are selected, one per line, as formatLogLine writes them.
    Q_INVOKABLE QString selectedText() const;
    // The shown row of a source row, -1 when it is filtered out.
    int rowOfSource(int sourceRow) const;

Q_SIGNALS:
    void countChanged();
    void linesChanged();
    void minLevelChanged();
    void searchChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void selectShown(int first, int last);

    LogListModel *m_lines = nullptr;
    LogLevel m_minLevel = LogLevel::Info;
    QString m_search;
    QPersistentModelIndex m_anchor;
};

} // namespace ardo
