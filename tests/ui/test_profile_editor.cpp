// The profile editor in the real window, typed into with real keys and pressed with
// real clicks, saving against a subscription server on loopback that counts what it
// is asked for: what adding shows, what the fields let through, when a save downloads
// and what it changes, and the ways out without saving.
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/main_window.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"
#include "ui/editor/profile_editor.h"
#include "ui/editor/subscription_link.h"

#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

namespace {
// One outbound, so a successful download leaves a profile with exactly one node;
// changedAddressDownloads relies on that count.
const QByteArray kSubscription = R"({"outbounds":[{"type":"shadowsocks","tag":"Fresh","server":"127.0.0.1",)"
                                 R"("server_port":2,"method":"aes-128-gcm","password":"y"}]})";
} // namespace

// One window, store, server and editor serve all cases, so each case starts from what cleanup()
// leaves: no open editor page, no notice and no profiles. The server's request record is not reset
// between cases. A case therefore either compares totals from before and after, or counts a path
// that no earlier case has fetched.
class ProfileEditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempState> m_state;
    // Members are destroyed in reverse order, so the window, declared below, goes before the store
    // it was opened on, and the store goes before m_state.
    std::unique_ptr<GlobalProvider> m_store;
    TinyHttpServer m_server;
    MainWindow m_main;
    // The editor is a shared instance that the test does not own. Pages left open would carry over
    // into the next case, which is why cleanup() closes them.
    ProfileEditor *m_editor = ProfileEditor::instance();

    QString url(const QByteArray &path) const { return QString::fromLatin1(m_server.base() + path); }
    // Compares the whole path, query included, over the entire run: "/b?never" does not count as
    // "/b".
    int requestsFor(const QByteArray &path) const {
        int n = 0;
        for (const auto &r : m_server.requests())
            n += r.path == path;
        return n;
    }
    // Gives null while the field is not on the page, so callers that ask right after opening the
    // editor test the pointer before using it.
    QQuickItem *input(const char *field) const {
        return m_main.item(QLatin1String(field) + QLatin1String("Input"));
    }
    QString inputText(const char *field) const { return input(field)->property("text").toString(); }
    // Real key presses, one a character, to whatever has the keyboard.
    void type(const QString &text) {
        // Characters go through Latin-1, so text outside that range cannot be typed this way. A
        // line break is sent as the Return key, which lets a case check what a field does with it.
        for (const QChar c : text) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(m_main.window, Qt::Key_Return);
            else
                QTest::keyClick(m_main.window, c.toLatin1());
        }
    }
    // Focus by a real click, then replace what the field holds by typing.
    void retype(const char *field, const QString &text) {
        // A failed check in a helper returns from the helper only; the calling case runs on, so
        // later failures there may just be consequences of this one.
        QVERIFY(clickItem(m_main.window, input(field)));
        QTRY_VERIFY(input(field)->hasActiveFocus());
        // Select all, then delete: with an empty text nothing is typed afterwards and the field is
        // left cleared.
        QTest::keyClick(m_main.window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_main.window, Qt::Key_Backspace);
        type(text);
    }
    void openEditorOn(ProfileItem *profile) {
        m_editor->openEdit(profile->id());
        // The interval field is shown for an edit but not for a new profile, so seeing it means
        // the edit page is up.
        QTRY_VERIFY(m_main.shown("intervalField"));
        // The address takes the keyboard after the first frame; clicks come after that.
        QTRY_VERIFY(input("addressField")->hasActiveFocus());
    }
    void saveAndWaitClosed() {
        QVERIFY(m_main.click("saveButton"));
        // Ten seconds rather than the default wait, because a save may have to finish a download
        // before the editor closes.
        QTRY_VERIFY_WITH_TIMEOUT(!m_editor->isOpen(), 10000);
        // The page item outlives the editor's open state for a moment. Waiting until it is gone
        // keeps a following openEditorOn() from finding the fields of the old page.
        QTRY_VERIFY(!m_main.item("editProfilePage"));
    }
    ProfileItem *addStored(const char *name, const char *path, qint64 interval) {
        auto profile =
            std::make_unique<ProfileItem>(url(path), QString::fromLatin1(name), ProfileContentType::remote);
        profile->updateInterval = interval;
        // The pointer is taken before ownership moves to the store. It stays usable until the
        // profile is removed, which cleanup() does after each case.
        ProfileItem *raw = profile.get();
        m_store->addProfile(std::move(profile));
        return raw;
    }

private Q_SLOTS:
    void initTestCase() {
        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        // The cases compare visible texts and accessible names in English, so the language is
        // fixed before the window opens.
        m_store->setLanguage(QStringLiteral("en_US"));
        // Only these three paths are given a subscription; "/missing" and "/missing-edit" are left
        // out on purpose to make downloads fail.
        m_server.serve("/a", {200, kSubscription, "application/json"});
        m_server.serve("/b", {200, kSubscription, "application/json"});
        m_server.serve("/new", {200, kSubscription, "application/json"});
        const QString why = m_main.open(m_store.get(), {1100, 720});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanup() {
        // Pages can be stacked, as when a link arrives during an edit, and one close() may only
        // uncover the page below, hence the loop. Pages go before the profiles so that no edit is
        // open on a profile being removed.
        while (m_editor->isOpen())
            m_editor->close();
        NoticeService::instance()->dismiss();
        // The front is read anew each round because every removal changes the list.
        while (!m_store->allProfile().empty())
            m_store->removeProfile(m_store->allProfile().front()->id());
    }

    void addingShowsTheAddressOnly() {
        m_editor->openNew();
        QTRY_VERIFY(m_main.shown("editProfilePage"));
        QCOMPARE(m_main.item("editProfilePage")->property("title").toString(), QStringLiteral("Add Config"));
        QVERIFY(m_main.shown("remoteTab"));
        QCOMPARE(MainWindow::accessibleName(m_main.item("remoteTab")), QStringLiteral("Remote"));
        QCOMPARE(MainWindow::accessibleRole(m_main.item("remoteTab")), QAccessible::PageTab);
        QVERIFY(m_main.shown("addressField"));
        QVERIFY(!m_main.shown("nameField"));
        QVERIFY(!m_main.shown("intervalField"));
        QCOMPARE(MainWindow::accessibleName(m_main.item("addressFieldInput")), QStringLiteral("URL"));
        QCOMPARE(MainWindow::accessibleRole(m_main.item("addressFieldInput")), QAccessible::EditableText);
        QCOMPARE(MainWindow::accessibleName(m_main.item("saveButton")), QStringLiteral("Save"));
        QCOMPARE(MainWindow::accessibleRole(m_main.item("saveButton")), QAccessible::Button);
        QCOMPARE(MainWindow::accessibleName(m_main.item("backButton")), QStringLiteral("Back"));
        // The address takes the keyboard without a click.
        QTRY_VERIFY(m_main.item("addressFieldInput")->hasActiveFocus());
    }

    void addressTakesNoWhiteSpace() {
        m_editor->openNew();
        // The input may not exist yet just after openNew(). The condition is evaluated again on
        // each try, and the null check keeps the early tries from dereferencing nothing.
        QTRY_VERIFY(input("addressField") && input("addressField")->hasActiveFocus());
        type(QStringLiteral("ab"));
        QTest::keyClick(m_main.window, Qt::Key_Space);
        QTest::keyClick(m_main.window, Qt::Key_Return);
        type(QStringLiteral("cd"));
        QCOMPARE(m_editor->address(), QStringLiteral("abcd"));
        QCOMPARE(inputText("addressField"), QStringLiteral("abcd"));
        // A blank typed in the middle goes, and the cursor stays where it was typed.
        QTest::keyClick(m_main.window, Qt::Key_Home);
        QTest::keyClick(m_main.window, Qt::Key_Right);
        // The cursor stands after "a" in "abcd". The blank is dropped and X lands there, giving
        // "aXbcd"; a cursor thrown to the end would give "abcdX".
        QTest::keyClick(m_main.window, Qt::Key_Space);
        type(QStringLiteral("X"));
        QCOMPARE(inputText("addressField"), QStringLiteral("aXbcd"));
        QCOMPARE(m_editor->address(), QStringLiteral("aXbcd"));
    }

    // The field wraps: a long address is shown whole, on more lines.
    void addressGrowsWithItsText() {
        m_editor->openNew();
        QTRY_VERIFY(m_main.shown("addressFieldInput"));
        QQuickItem *input = m_main.item("addressFieldInput");
        // Measured while the field is still empty, as the yardstick for the wrapped height below.
        const qreal oneLine = input->height();
        m_editor->setAddress(url("/a?token=") + QString(400, QLatin1Char('x')));
        QTRY_VERIFY(input->height() > 2 * oneLine);
        QCOMPARE(inputText("addressField"), m_editor->address());
    }

    void emptyAddressStays() {
        m_editor->openNew();
        QTRY_VERIFY(m_main.shown("saveButton"));
        const int before = int(m_server.requests().size());
        QVERIFY(m_main.click("saveButton"));
        QTRY_COMPARE(NoticeService::instance()->text(), QStringLiteral("Name and Content can not be empty."));
        QVERIFY(m_editor->isOpen());
        QVERIFY(m_main.shown("editProfilePage"));
        QCOMPARE(int(m_server.requests().size()), before);
        QVERIFY(m_store->allProfile().empty());
    }

    void intervalTakesTenDigitsOnly() {
        ProfileItem *profile = addStored("digits", "/a", 24);
        openEditorOn(profile);
        QCOMPARE(inputText("intervalField"), QStringLiteral("24"));
        QCOMPARE(MainWindow::accessibleName(m_main.item("intervalFieldInput")),
                 QStringLiteral("Update Interval (Hours)"));
        QCOMPARE(MainWindow::accessibleName(m_main.item("nameFieldInput")), QStringLiteral("Name"));
        // The hint only advises an on-screen keyboard and does not stop other keys, so the typing
        // below checks the filter itself.
        QVERIFY(input("intervalField")->property("inputMethodHints").toInt() & Qt::ImhDigitsOnly);
        // Without the letters, blank, dash and Return, fourteen digits remain: 12345678901234. The
        // first ten are kept and the last four refused.
        retype("intervalField", QStringLiteral("1a2 b-3\n45678901234"));
        QCOMPARE(inputText("intervalField"), QStringLiteral("1234567890"));
        QCOMPARE(m_editor->interval(), QStringLiteral("1234567890"));
    }

    void renameAndIntervalDownloadNothing() {
        ProfileItem *profile = addStored("first", "/a", 24);
        const int before = int(m_server.requests().size());
        openEditorOn(profile);
        QCOMPARE(m_main.item("editProfilePage")->property("title").toString(), QStringLiteral("Edit Config"));
        QCOMPARE(inputText("nameField"), QStringLiteral("first"));
        QCOMPARE(inputText("addressField"), url("/a"));
        // Return adds nothing to the name, so the two lines join into "Renamedone".
        retype("nameField", QStringLiteral("Renamed\none"));
        retype("intervalField", QStringLiteral("12"));
        saveAndWaitClosed();
        QCOMPARE(profile->name(), QStringLiteral("Renamedone"));
        QCOMPARE(profile->updateInterval, qint64(12));
        QCOMPARE(int(m_server.requests().size()), before);

        // A cleared interval leaves the one there was.
        openEditorOn(profile);
        retype("intervalField", QString());
        // The editor really holds an empty interval here, so the 12 found after saving comes from
        // the profile and not from a field that refused to clear.
        QCOMPARE(m_editor->interval(), QString());
        saveAndWaitClosed();
        QCOMPARE(profile->updateInterval, qint64(12));
        QCOMPARE(int(m_server.requests().size()), before);
    }

    void changedAddressDownloads() {
        ProfileItem *profile = addStored("moving", "/a", 24);
        openEditorOn(profile);
        retype("addressField", url("/b"));
        // Set up after the typing and just before the save, so the two signals counted are the
        // start and end of that one save.
        QSignalSpy saving(m_editor, &ProfileEditor::savingChanged);
        saveAndWaitClosed();
        QCOMPARE(requestsFor("/b"), 1);
        QCOMPARE(saving.count(), 2); // the cover came and went
        QCOMPARE(profile->content, url("/b"));
        QCOMPARE(profile->nodes.size(), size_t(1));

        // A failed download still closes the page; the profile keeps what was typed.
        openEditorOn(profile);
        retype("nameField", QStringLiteral("moved"));
        // A path of its own, so this request does not mix with the "/missing" one counted in
        // newProfileNeedsItsDownload.
        retype("addressField", url("/missing-edit"));
        saveAndWaitClosed();
        QCOMPARE(requestsFor("/missing-edit"), 1);
        QCOMPARE(profile->content, url("/missing-edit"));
        QCOMPARE(profile->name(), QStringLiteral("moved"));
        QCOMPARE(m_store->allProfile().size(), size_t(1));
    }

    // A new profile is added only when its first download succeeds; the page closes
    // either way.
    void newProfileNeedsItsDownload_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("added");
        QTest::newRow("served") << "/new" << true;
        QTest::newRow("404") << "/missing" << false;
    }
    void newProfileNeedsItsDownload() {
        QFETCH(QString, path);
        QFETCH(bool, added);
        m_editor->openNew();
        QTRY_VERIFY(input("addressField") && input("addressField")->hasActiveFocus());
        type(url(path.toLatin1()));
        saveAndWaitClosed();
        // Expects the first and only fetch of the path in the whole run. Qt Test runs cases in the
        // order they are declared, so linkDuringAnEditKeepsTheEdit, which also downloads "/new",
        // has to stay below this one.
        QCOMPARE(requestsFor(path.toLatin1()), 1);
        QCOMPARE(m_store->allProfile().size(), size_t(added ? 1 : 0));
        if (added)
            QCOMPARE(m_store->allProfile().front()->content, url(path.toLatin1()));
        else
            QVERIFY(NoticeService::instance()->isVisible()); // the download's own notice
    }

    // A link that arrives while an edit is open keeps the edit: the link's page comes
    // on top, and leaving or saving it brings the edit back as it was typed.
    void linkDuringAnEditKeepsTheEdit() {
        ProfileItem *profile = addStored("mine", "/a", 24);
        openEditorOn(profile);
        retype("nameField", QStringLiteral("half typed"));
        importSubscriptionLink(QStringLiteral("clash://install-config?url=") + url("/new") +
                               QStringLiteral("#Linked"));
        QTRY_VERIFY(m_editor->isAdding());
        QCOMPARE(m_editor->address(), url("/new"));
        QVERIFY(m_main.click("backButton"));
        QTRY_VERIFY(m_main.shown("nameField"));
        // Back has closed only the link's page: the editor is still open, and what it shows is an
        // edit again.
        QVERIFY(m_editor->isOpen() && !m_editor->isAdding());
        QCOMPARE(m_editor->name(), QStringLiteral("half typed"));
        QCOMPARE(input("nameField")->property("text").toString(), QStringLiteral("half typed"));

        // Saving the link's page adds its profile and also comes back to the edit.
        importSubscriptionLink(QStringLiteral("clash://install-config?url=") + url("/new"));
        QTRY_VERIFY(m_editor->isAdding());
        QVERIFY(m_main.click("saveButton"));
        // saveAndWaitClosed() would time out here, since the edit underneath keeps the editor
        // open. The end of adding marks the end of this save.
        QTRY_VERIFY_WITH_TIMEOUT(!m_editor->isAdding(), 10000);
        // The edited profile and the one from the second link; the first link was left with Back
        // and added nothing.
        QCOMPARE(m_store->allProfile().size(), size_t(2));
        QVERIFY(m_editor->isOpen());
        QCOMPARE(m_editor->name(), QStringLiteral("half typed"));
        saveAndWaitClosed();
        QCOMPARE(profile->name(), QStringLiteral("half typed"));
    }

    void backLeavesWithoutSaving() {
        ProfileItem *profile = addStored("kept", "/a", 24);
        const int before = int(m_server.requests().size());
        openEditorOn(profile);
        retype("nameField", QStringLiteral("changed"));
        retype("addressField", url("/b?never"));
        QVERIFY(m_main.click("backButton"));
        QTRY_VERIFY(!m_editor->isOpen());
        QTRY_VERIFY(!m_main.item("editProfilePage"));
        QCOMPARE(profile->name(), QStringLiteral("kept"));
        QCOMPARE(profile->content, url("/a"));
        QCOMPARE(int(m_server.requests().size()), before);
    }

    // Kept last because cases run in declaration order: by now the list holds the warnings of
    // every page state opened above.
    void pagesBindCleanly() { QCOMPARE(m_main.qmlWarnings, QStringList()); }
};

// The macro creates the application object before the test object, which the window and editor
// members need when they are constructed.
QTEST_MAIN(ProfileEditorTest)
#include "test_profile_editor.moc"
