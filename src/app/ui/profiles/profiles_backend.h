// The Profiles page: its cards, a card's tap and menu, deleting, sharing, the shop
// button and the scroll to a newly bought plan.
#pragma once

#include "ui/profiles/profile_list_model.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;

class ProfilesBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ardo::ProfileListModel *profiles READ profiles CONSTANT FINAL)
public:
    explicit ProfilesBackend(GlobalProvider *store, QObject *parent = nullptr);
    static ProfilesBackend *create(QQmlEngine *, QJSEngine *);

    ProfileListModel *profiles() const { return m_profiles; }

    // A card's tap: ignored on the profile in use and while it or the collection
    // loads; a paid profile is switched to and connected, an unpaid order is checked
    // again and its payment opened when still unpaid.
    Q_INVOKABLE void tapProfile(const QString &id);
    // The paid card's menu and the unpaid card's re-check; each answers when done.
    // These and the deletion are ignored while the card or the grid is covered (the
    // profile loads, or a profile is being connected).
    Q_INVOKABLE QCoro::QmlTask refreshProfile(const QString &id);
    Q_INVOKABLE QCoro::QmlTask recheckOrder(const QString &id);
    // The confirmed deletion: the core is stopped first when the profile is in use.
    Q_INVOKABLE QCoro::QmlTask deleteProfile(const QString &id);
    // Copies the subscription address to the clipboard and says so.
    Q_INVOKABLE void shareProfile(const QString &id);
    // The shop button: loads prices and payment methods, then shows the shop. Answers
    // when done (the page shows a spinner meanwhile).
    Q_INVOKABLE QCoro::QmlTask openShop();
    // The row of the profile to reveal, or -1; the request is cleared either way.
    Q_INVOKABLE int takeProfileToReveal();

private:
    bool isCovered(const QString &id) const;
    // Makes the profile the one in use, then connects with it.
    QCoro::Task<> switchProfile(QString id);

    QPointer<GlobalProvider> m_store;
    ProfileListModel *m_profiles;
};

} // namespace ardo
