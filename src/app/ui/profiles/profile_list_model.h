// The profile collection as the Profiles page shows it, with each card's texts in the
// current language.
#pragma once

#include "ui/common/keyed_list_model.h"

#include <QDateTime>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace ardo {

class ProfileItem;

class ProfileListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the Profiles page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
public:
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
        IsTimeoutRole,
        PaymentRole,
        // The card's rows (display::profileCardText).
        CardLeftRole,
        CardRightRole,
        CardRightIsErrorRole,
        ShowUsageRole,
        UsageTextRole,
        RemainingShareRole,
        PercentTextRole
    };
    Q_ENUM(Role)

    explicit ProfileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows the collection in place (the grid keeps its scroll position).
    void update(const std::vector<ProfileItem *> &profiles, const QString &usingProfileId);
    void setUsingProfileId(const QString &id);
    // The row of a profile id, or -1.
    Q_INVOKABLE int rowOf(const QString &id) const;
    // The cards' texts again: the language changed, or time went on (ages, expiry).
    Q_INVOKABLE void refreshTexts();
    // Tests fix "now"; the default is the current local time.
    void setClock(std::function<QDateTime()> now);

private:
    void watch(ProfileItem *p);
    std::vector<QPointer<ProfileItem>> m_profiles;
    QString m_usingProfileId;
    std::function<QDateTime()> m_now;
};

} // namespace ardo
