// The profile editor: adds a subscription by its address or edits the name, address
// and refresh interval of one. The page draws this state; the form's texts live here
// so that a link received while the window is hidden is still there when it shows.
#pragma once

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class ProfileItem;

class ProfileEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // Adding shows the address field only; editing shows name, address and interval.
    Q_PROPERTY(bool adding READ isAdding NOTIFY openChanged)
    // Only subscriptions have a form; a local profile's page has none.
    Q_PROPERTY(bool hasForm READ hasForm NOTIFY openChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)

public:
    static ProfileEditor *instance();
    static ProfileEditor *create(QQmlEngine *, QJSEngine *);

    // A new subscription (the Profiles page's plus action).
    Q_INVOKABLE void openNew();
    // An existing profile of the collection.
    Q_INVOKABLE void openEdit(const QString &profileId);
    // A received link: a new subscription with the address (and name) filled in; the
    // window comes back one second later if it was hidden. An editor already open is
    // kept underneath, as it was, and comes back when this one closes.
    void openQuickAdd(const QString &address, const QString &name);
    // Leaves without saving (back to an editor underneath, if any).
    Q_INVOKABLE void close();
    // Downloads when the address changed or a profile is added, adds a new profile only
    // when its download succeeded, then closes. An empty address shows a notice and
    // keeps the page open. Answers with true when the page closed.
    Q_INVOKABLE QCoro::QmlTask save();
    QCoro::Task<bool> saveNow();

    // What typing may put in the fields: no line feeds or tabs in a name, no white
    // space at all in an address, at most ten digits in the interval.
    Q_INVOKABLE static QString filterName(const QString &text);
    Q_INVOKABLE static QString filterAddress(const QString &text);
    Q_INVOKABLE static QString filterInterval(const QString &text);

    bool isOpen() const { return m_open; }
    bool isAdding() const { return m_adding; }
    bool hasForm() const { return m_hasForm; }
    QString name() const { return m_name; }
    void setName(const QString &v);
    QString address() const { return m_address; }
    void setAddress(const QString &v);
    QString interval() const { return m_interval; }
    void setInterval(const QString &v);
    bool isSaving() const { return m_saving; }

Q_SIGNALS:
    void openChanged();
    void nameChanged();
    void addressChanged();
    void intervalChanged();
    void savingChanged();

private:
    ProfileEditor();
    ~ProfileEditor() override;
    // One opening of the page and what its form holds.
    struct Session {
        quint64 id = 0;
        bool adding = false;
        bool hasForm = false;
        bool saving = false;
        QString name, address, interval;
        QPointer<ProfileItem> target;
        std::unique_ptr<ProfileItem> draft;
    };
    void start(ProfileItem *target, std::unique_ptr<ProfileItem> draft);
    Session takeCurrent();
    // A save of an editor that a link pushed underneath has ended.
    void finishedUnderneath(quint64 session);
    void show(Session session);
    void announceAll();
    void setSaving(bool v);

    bool m_open = false;
    bool m_adding = false;
    bool m_hasForm = false;
    bool m_saving = false;
    QString m_name, m_address, m_interval;
    // Editing: the store's profile, changed in place. Adding: the new profile, owned
    // here until it is added.
    QPointer<ProfileItem> m_target;
    std::unique_ptr<ProfileItem> m_draft;
    // Each opening is a session; a save that outlives its page leaves a later one be.
    quint64 m_session = 0;
    quint64 m_lastSession = 0;
    // Editors pushed under a newer one by a received link, the newest last.
    std::vector<Session> m_underneath;
    // Brings a hidden window back a second after a link arrives; a later link restarts
    // the wait rather than adding another.
    QTimer m_showWindow;
};

} // namespace ardo
