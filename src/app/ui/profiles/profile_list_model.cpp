/*
 * Serves the profiles as list rows, each a guarded pointer to an item whose fields are read when a
 * view asks. update() brings the rows in line with a new list and connects new items through
 * watch(), which turns an item's change signal into a refresh of its row. The card roles are
 * computed on demand from the item, the model's clock and the current localizations. Since time
 * passes without any item signalling, refreshTexts() has to be called for ages and expiry to move
 * on.
 */
#include "ui/profiles/profile_list_model.h"

#include "l10n/app_localizations.h"
#include "profiles/profile_item.h"
#include "ui/profiles/profile_card.h"

namespace ardo {

namespace {

// One `now` serves both the timeout test and the age, so the two halves of a card agree on the
// moment. An item without a last update hands over an invalid QDateTime.
display::ProfileCardText cardText(const ProfileItem &p, const QDateTime &now) {
    display::ProfileFacts facts;
    facts.paid = p.isPaid();
    facts.timedOut = p.isTimeout(now);
    facts.total = p.total;
    facts.used = p.used;
    facts.expiredDate = p.expiredDate;
    facts.payment = p.payment;
    facts.lastUpdate = p.lastUpdate.value_or(QDateTime());
    return display::profileCardText(facts, now, appLocalizations());
}

} // namespace

ProfileListModel::ProfileListModel(QObject *parent)
    : KeyedListModel(parent)
    , m_now([] { return QDateTime::currentDateTime(); }) {}

int ProfileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_profiles.size());
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= m_profiles.size())
        return {};
    // The row's pointer turns null when its item is destroyed, so a row can outlive its item until
    // the next update; such a row answers every role with an empty value.
    const ProfileItem *p = m_profiles[static_cast<std::size_t>(index.row())];
    if (!p)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return p->name();
    case IdRole:
        return p->id();
    case IsLoadingRole:
        return p->isLoading();
    case IsRemoteRole:
        return p->profileContentType == ProfileContentType::remote;
    case TotalRole:
        return p->total;
    case UsedRole:
        return p->used;
    case ExpiredDateRole:
        return p->expiredDate;
    case UpdateIntervalRole:
        return p->updateInterval;
    case LastUpdateRole:
        return p->lastUpdate ? QVariant(*p->lastUpdate) : QVariant();
    case WebUrlRole:
        return p->webUrl;
    case IsUsingRole:
        return p->id() == m_usingProfileId;
    case IsPaidRole:
        return p->isPaid();
    case IsTimeoutRole:
        return p->isTimeout(m_now());
    case PaymentRole:
        return p->payment;
    case CardLeftRole:
        // Each card role builds the whole card again and reads the clock anew. Nothing is cached,
        // so a refresh only has to announce the roles.
        return cardText(*p, m_now()).left;
    case CardRightRole:
        return cardText(*p, m_now()).right;
    case CardRightIsErrorRole:
        return cardText(*p, m_now()).rightIsError;
    case ShowUsageRole:
        return cardText(*p, m_now()).showUsage;
    case UsageTextRole:
        return cardText(*p, m_now()).usage;
    case RemainingShareRole:
        return cardText(*p, m_now()).remainingShare;
    case PercentTextRole:
        return cardText(*p, m_now()).percent;
    default:
        return {};
    }
}

// Replaces the default names, so delegates reach these roles only; the strings are what QML binds
// to and must change together with it.
QHash<int, QByteArray> ProfileListModel::roleNames() const {
    return {{IdRole, "profileId"},
            {NameRole, "name"},
            {IsLoadingRole, "isLoading"},
            {IsRemoteRole, "isRemote"},
            {TotalRole, "total"},
            {UsedRole, "used"},
            {ExpiredDateRole, "expiredDate"},
            {UpdateIntervalRole, "updateInterval"},
            {LastUpdateRole, "lastUpdate"},
            {WebUrlRole, "webUrl"},
            {IsUsingRole, "isUsing"},
            {IsPaidRole, "isPaid"},
            {IsTimeoutRole, "isTimeout"},
            {PaymentRole, "payment"},
            {CardLeftRole, "cardLeft"},
            {CardRightRole, "cardRight"},
            {CardRightIsErrorRole, "cardRightIsError"},
            {ShowUsageRole, "showUsage"},
            {UsageTextRole, "usageText"},
            {RemainingShareRole, "remainingShare"},
            {PercentTextRole, "percentText"}};
}

void ProfileListModel::watch(ProfileItem *p) {
    if (!p)
        return;
    // The row is looked up when the signal arrives, not when connecting, because rows may have
    // moved since. With `this` as context the connection ends when either object is destroyed. No
    // roles are named in the signal, which tells views that all of them may have changed.
    connect(p, &ProfileItem::changed, this, [this, p] {
        for (std::size_t i = 0; i < m_profiles.size(); ++i)
            if (m_profiles[i] == p)
                Q_EMIT dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
    });
}

void ProfileListModel::update(const std::vector<ProfileItem *> &profiles, const QString &usingProfileId) {
    // The mark of the profile in use goes with the rows' own refresh below.
    const QString usingBefore = m_usingProfileId;
    // Set before the rows are synchronised, so a view that reads IsUsingRole during a row's
    // refresh already gets the new answer.
    m_usingProfileId = usingProfileId;
    // A row whose item is gone has the empty string as its key.
    const auto key = [](const auto &p) { return p ? p->id() : QString(); };
    syncRows(m_profiles, profiles, key, [&](QPointer<ProfileItem> &row, ProfileItem *wanted) {
        const bool replaced = row.data() != wanted;
        if (replaced) {
            // The old item's connections to this model go before the row is pointed elsewhere;
            // otherwise its signals would still run the lookup, and an item put back later would
            // be connected twice.
            if (row)
                disconnect(row, nullptr, this, nullptr);
            row = wanted;
            watch(wanted);
        }
        // A card is redrawn when its object was replaced (a loaded document) or when it
        // gained or lost the mark; its own changes arrive through watch().
        return replaced || (wanted && (wanted->id() == usingBefore) != (wanted->id() == usingProfileId));
    });
}

void ProfileListModel::setUsingProfileId(const QString &id) {
    if (m_usingProfileId == id)
        return;
    // Stored before the signal, since views read the role back from data(). The range covers every
    // row because the old and the new holder can stand anywhere, and an empty list is skipped as
    // its last row would be -1.
    m_usingProfileId = id;
    if (!m_profiles.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_profiles.size()) - 1), {IsUsingRole});
}

// Rows whose item is gone are passed over, so an empty id doesn't match them.
int ProfileListModel::rowOf(const QString &id) const {
    for (std::size_t i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i] && m_profiles[i]->id() == id)
            return static_cast<int>(i);
    return -1;
}

void ProfileListModel::refreshTexts() {
    if (m_profiles.empty())
        return;
    // These are the roles that depend on the clock or the localizations; plain fields such as the
    // name are left out, as watch() reports them.
    Q_EMIT dataChanged(index(0), index(static_cast<int>(m_profiles.size()) - 1),
                       {IsTimeoutRole, CardLeftRole, CardRightRole, CardRightIsErrorRole, ShowUsageRole,
                        UsageTextRole, RemainingShareRole, PercentTextRole});
}

// The function must not be empty: data() calls it for the timeout and card roles, and an empty
// std::function throws. Texts already shown came from the old clock, hence the refresh.
void ProfileListModel::setClock(std::function<QDateTime()> now) {
    m_now = std::move(now);
    refreshTexts();
}

} // namespace ardo
