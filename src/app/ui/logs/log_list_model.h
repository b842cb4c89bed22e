// The lines of one log source for the Logs page: a list model over a fixed-capacity
// ring. Lines dropped from the front are removed rows and new lines inserted rows, so
// a view keeps its place while the log runs.
#pragma once

#include "ui/logs/log_ring.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

namespace ardo {

class LogListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the Logs page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged FINAL)
public:
    enum Role { TimeRole = Qt::UserRole + 1, LevelRole, LevelNameRole, CategoryRole, TextRole, SelectedRole };
    Q_ENUM(Role)

    static constexpr std::size_t kCapacity = 10000;

    explicit LogListModel(std::size_t capacity = kCapacity, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends a batch: one removal at the front when the ring overflows, then one
    // insertion at the back.
    void append(std::vector<LogLine> lines);
    void clear();

    const LogLine &line(int row) const { return m_ring.at(std::size_t(row)); }
    void setSelected(int first, int last, bool selected);
    int selectedCount() const { return m_selectedCount; }

Q_SIGNALS:
    void countChanged();
    void selectedCountChanged();

private:
    void countSelected(int delta);

    LogRing m_ring;
    int m_selectedCount = 0;
};

// The rows of a log that tell of its last failure: the last error line and the
// warnings and errors right before it; the last line when there is no error. Empty
// (first > last) for an empty log.
std::pair<int, int> failureRows(const LogListModel &lines);

} // namespace ardo
