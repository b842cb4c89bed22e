/*
 * Holds the form of the open editor in the members, and the editors it has displaced in a stack.
 * start() builds a session from a profile, show() loads it into the members and announces it,
 * takeCurrent() packs it up again when a link arrives, and close() brings back the newest one
 * underneath. saveNow() writes the form into the profile and may wait for a download; since the
 * page can change during that wait, it compares session numbers before touching the form again.
 */
#include "ui/editor/profile_editor.h"

#include "base/logger.h"
#include "l10n/app_localizations.h"
#include "profiles/profile_item.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "ui/shell/window_controller.h"

#include <QQmlEngine>

namespace ardo {

namespace {
constexpr int kQuickAddShowDelayMs = 1000;
constexpr int kIntervalDigits = 10;
} // namespace

ProfileEditor::ProfileEditor() {
    m_showWindow.setSingleShot(true);
    m_showWindow.setInterval(kQuickAddShowDelayMs);
    connect(&m_showWindow, &QTimer::timeout, WindowController::instance(), &WindowController::showWindow);
}

// Defined here because the header only declares ProfileItem, and deleting the draft needs the
// complete type.
ProfileEditor::~ProfileEditor() = default;

ProfileEditor *ProfileEditor::instance() {
    static auto *editor = new ProfileEditor;
    return editor;
}

ProfileEditor *ProfileEditor::create(QQmlEngine *, QJSEngine *) {
    auto *editor = instance();
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    return editor;
}

QString ProfileEditor::filterName(const QString &text) {
    QString out = text;
    out.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    return out;
}

QString ProfileEditor::filterAddress(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out.append(c);
    return out;
}

QString ProfileEditor::filterInterval(const QString &text) {
    QString out;
    // Compares with '0' to '9' so that digits of other scripts are dropped as well: "1a2" becomes
    // "12". Ten digits always fit the 64-bit number that saveNow() reads from this text.
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && out.size() < kIntervalDigits)
            out.append(c);
    return out;
}

void ProfileEditor::setName(const QString &v) {
    const QString filtered = filterName(v);
    // The filtered text is compared, so input that differs only in dropped characters emits
    // nothing.
    if (filtered == m_name)
        return;
    m_name = filtered;
    Q_EMIT nameChanged();
}

void ProfileEditor::setAddress(const QString &v) {
    const QString filtered = filterAddress(v);
    if (filtered == m_address)
        return;
    m_address = filtered;
    // A new profile follows its address field at once.
    if (m_draft)
        m_draft->content = filtered;
    Q_EMIT addressChanged();
}

void ProfileEditor::setInterval(const QString &v) {
    const QString filtered = filterInterval(v);
    if (filtered == m_interval)
        return;
    m_interval = filtered;
    Q_EMIT intervalChanged();
}

void ProfileEditor::setSaving(bool v) {
    if (m_saving == v)
        return;
    m_saving = v;
    Q_EMIT savingChanged();
}

// A draft takes precedence over the target and makes this an adding session.
void ProfileEditor::start(ProfileItem *target, std::unique_ptr<ProfileItem> draft) {
    Session next;
    // Numbers start at 1 and are not reused, which leaves 0 free to mean that no page is open.
    next.id = ++m_lastSession;
    next.target = target;
    next.draft = std::move(draft);
    const ProfileItem *p = next.draft ? next.draft.get() : target;
    next.adding = next.draft != nullptr;
    next.hasForm = next.adding || (p && p->profileContentType == ProfileContentType::remote);
    next.name = p ? p->name() : QString();
    next.address = p ? p->content : QString();
    next.interval = p ? QString::number(p->updateInterval) : QString();
    show(std::move(next));
}

// Moves the draft out but leaves the other members as they were, so a show() has to follow, as it
// does through start() in openQuickAdd(). While a new profile is being saved the draft is already
// with saveNow(), and the session is packed with none.
ProfileEditor::Session ProfileEditor::takeCurrent() {
    Session current;
    current.id = m_session;
    current.adding = m_adding;
    current.hasForm = m_hasForm;
    current.saving = m_saving;
    current.name = m_name;
    current.address = m_address;
    current.interval = m_interval;
    current.target = m_target;
    current.draft = std::move(m_draft);
    return current;
}

void ProfileEditor::show(Session session) {
    m_session = session.id;
    m_adding = session.adding;
    m_hasForm = session.hasForm;
    m_name = session.name;
    m_address = session.address;
    m_interval = session.interval;
    m_target = session.target;
    m_draft = std::move(session.draft);
    m_open = true;
    // Signals go out only once all members hold the new session, so a handler of one never reads a
    // mix of two.
    setSaving(session.saving);
    announceAll();
}

void ProfileEditor::announceAll() {
    Q_EMIT nameChanged();
    Q_EMIT addressChanged();
    Q_EMIT intervalChanged();
    Q_EMIT openChanged();
}

void ProfileEditor::openNew() {
    start(nullptr, std::make_unique<ProfileItem>(QString(), QString(), ProfileContentType::remote));
}

void ProfileEditor::openEdit(const QString &profileId) {
    // An id the store does not know leaves the editor as it is.
    if (ProfileItem *p = GlobalProvider::instance()->getProfileItemById(profileId))
        start(p, nullptr);
}

void ProfileEditor::openQuickAdd(const QString &address, const QString &name) {
    // What the user was typing stays, underneath the new page.
    if (m_open)
        m_underneath.push_back(takeCurrent());
    // The link's address is shown as it will be used: without white space.
    start(nullptr, std::make_unique<ProfileItem>(filterAddress(address), filterName(name),
                                                 ProfileContentType::remote));
    m_showWindow.start();
}

void ProfileEditor::close() {
    if (!m_open)
        return;
    m_target = nullptr;
    // Discards a new profile that was not saved. A save under way holds its own draft and is not
    // affected.
    m_draft.reset();
    if (!m_underneath.empty()) {
        Session previous = std::move(m_underneath.back());
        m_underneath.pop_back();
        show(std::move(previous));
        return;
    }
    // Matches no session, so a save still waiting finds that its page is gone.
    m_session = 0;
    m_open = false;
    setSaving(false);
    Q_EMIT openChanged();
}

void ProfileEditor::finishedUnderneath(quint64 session) {
    // Its page would have closed: it does not come back.
    std::erase_if(m_underneath, [session](const Session &s) { return s.id == session; });
}

QCoro::QmlTask ProfileEditor::save() {
    return saveNow();
}

QCoro::Task<bool> ProfileEditor::saveNow() {
    // A second press during a download is refused, as is a save with no page open.
    if (!m_open || m_saving)
        co_return false;
    if (!m_hasForm) {
        close();
        co_return true;
    }
    if (m_address.isEmpty()) {
        showSnack(appLocalizations().nameAndContentEmpty());
        co_return false;
    }
    // Copied before the wait, because afterwards the members may describe another session.
    const quint64 session = m_session;
    const bool adding = m_adding;
    // The save owns a new profile from here on, so leaving the page meanwhile does not
    // pull it from under the download.
    std::unique_ptr<ProfileItem> draft = std::move(m_draft);
    const QPointer<ProfileItem> profile = adding ? draft.get() : m_target.data();
    GlobalProvider *store = GlobalProvider::instance();
    // The edited profile was deleted while the page was open: nothing is left to save.
    if (!profile) {
        close();
        co_return true;
    }
    // Name and interval are set before the download, so for an existing profile they hold even if
    // it fails.
    profile->setName(m_name);
    bool numeric = false;
    const qint64 hours = m_interval.toLongLong(&numeric);
    // An empty text or "0" keeps the previous interval; "24" sets 24.
    if (numeric && hours > 0)
        profile->updateInterval = hours;
    // Editing just the name or interval skips the download and goes straight to notify().
    if (m_address != profile->content || adding) {
        profile->content = m_address;
        setSaving(true);
        const auto result = co_await store->updateProfile(profile);
        logInfo() << "profile saved:"
                  << (result.isFailure() ? result.message.value_or(QStringLiteral("failed"))
                                         : QStringLiteral("downloaded"));
        // The numbers also match when a link covered this page and was closed again during the
        // wait, since a restored session keeps its id. Otherwise the session is removed from the
        // stack, if it is still there.
        if (session == m_session)
            setSaving(false);
        else
            finishedUnderneath(session);
        // Ownership passes to the store only on success; after a failure the draft is destroyed
        // with this coroutine, and the page still closes.
        if (adding && !result.isFailure() && draft)
            store->addProfile(std::move(draft));
    }
    store->notify();
    // Checked again so that a page opened in the meantime is not closed in place of this one.
    if (session == m_session)
        close();
    co_return true;
}

} // namespace ardo
