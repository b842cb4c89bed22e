// The live connections the Connections page lists. Each read changes the rows in place
// (by connection id), so the list keeps its scroll position and its selected row.
#pragma once

#include "ui/connections/connection_rows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace ardo {

class ConnectionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the Connections page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DestinationRole,
        NodeRole,
        ChainRole,
        RuleRole,
        NetworkRole,
        UploadRole,
        DownloadRole,
        StartRole
    };
    Q_ENUM(Role)

    explicit ConnectionListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to `rows` (copied: they point into the page's last read).
    void update(const std::vector<const connections::ConnectionRow *> &rows);
    // Drops one row at once, before the next read confirms it is gone.
    void remove(const QByteArray &id);
    const std::vector<connections::ConnectionRow> &rows() const { return m_rows; }

Q_SIGNALS:
    void countChanged();

private:
    class Positions;
    void removeGone(const Positions &positions);
    void mergeIn(const std::vector<const connections::ConnectionRow *> &next);
    void reorder(const std::vector<const connections::ConnectionRow *> &next, const Positions &positions);

    std::vector<connections::ConnectionRow> m_rows;
};

} // namespace ardo
