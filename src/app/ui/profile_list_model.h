// The profile collection as the Profiles page shows it.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ardo {

class ProfileItem;

// Holds the profiles and, apart from them, the id of the one in use, so that id can be set without
// handing over the list again.
class ProfileListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the store")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    // Values count up from Qt::UserRole + 1, clear of Qt's own roles, so NameRole is Qt::UserRole
    // + 2. A role put in the middle shifts those after it.
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        IsLoadingRole,
        IsRemoteRole,
        TotalRole,
        UsedRole,
        ExpiredDateRole,
        UpdateIntervalRole,
        LastUpdateRole,
        WebUrlRole,
        IsUsingRole,
        IsPaidRole,
        IsTimeoutRole
    };
    Q_ENUM(Role)

    explicit ProfileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(const std::vector<ProfileItem *> &profiles, const QString &usingProfileId);
    void setUsingProfileId(const QString &id);

Q_SIGNALS:
    void countChanged();

private:
    void watch(ProfileItem *p);
    // Not owned: a profile deleted elsewhere turns its entry null but leaves it in the vector, so
    // check an entry before use.
    std::vector<QPointer<ProfileItem>> m_profiles;
    QString m_usingProfileId;
};

} // namespace ardo
