// A list model that follows a new list in place: rows that went are removed, rows that
// came are inserted, rows that moved are moved and rows that stayed are updated. Views
// keep their scroll position and their delegates, which a reset would throw away.
#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <cstddef>

namespace ardo {

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Brings `rows` (this model's storage) to `next`. `key(row)` names a row (a QString);
    // `refresh(row, wanted)` takes the new value into a kept row and answers whether
    // anything shown changed, which is then announced with dataChanged. A new row is
    // inserted empty and filled by `refresh` before views see it.
    template <typename Rows, typename NewRows, typename Key, typename Refresh>
    void syncRows(Rows &rows, const NewRows &next, Key key, Refresh refresh) {
        const int countBefore = int(rows.size());
        QSet<QString> wanted;
        for (const auto &n : next)
            wanted.insert(key(n));
        // Rows whose key is not wanted any more, from the end so indexes stay valid.
        for (int i = int(rows.size()) - 1; i >= 0; --i) {
            if (wanted.contains(key(rows[std::size_t(i)])))
                continue;
            beginRemoveRows({}, i, i);
            rows.erase(rows.begin() + i);
            endRemoveRows();
        }
        for (int i = 0; i < int(next.size()); ++i) {
            const auto &want = next[std::size_t(i)];
            const QString wantedKey = key(want);
            int found = -1;
            for (int j = i; j < int(rows.size()); ++j)
                if (key(rows[std::size_t(j)]) == wantedKey) {
                    found = j;
                    break;
                }
            if (found < 0) {
                // A new row starts empty and takes its value the way kept rows do.
                beginInsertRows({}, i, i);
                rows.insert(rows.begin() + i, typename Rows::value_type{});
                refresh(rows[std::size_t(i)], want);
                endInsertRows();
                continue;
            }
            if (found != i) {
                // Row `found` moves up to `i`: Qt names the row it lands before.
                beginMoveRows({}, found, found, {}, i);
                auto moved = std::move(rows[std::size_t(found)]);
                rows.erase(rows.begin() + found);
                rows.insert(rows.begin() + i, std::move(moved));
                endMoveRows();
            }
            if (refresh(rows[std::size_t(i)], want))
                Q_EMIT dataChanged(index(i), index(i));
        }
        // Left over when a key was repeated more often before than now.
        if (int(rows.size()) > int(next.size())) {
            beginRemoveRows({}, int(next.size()), int(rows.size()) - 1);
            rows.erase(rows.begin() + int(next.size()), rows.end());
            endRemoveRows();
        }
        if (int(rows.size()) != countBefore)
            Q_EMIT countChanged();
    }

Q_SIGNALS:
    void countChanged();
};

} // namespace ardo
