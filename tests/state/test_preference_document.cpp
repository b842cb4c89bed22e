// The preference document: first and second start, partial loads, member order.
#include "support/temp_state.h"

#include "base/constants.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"
#include "platform/secret_store.h"
#include "state/global_provider.h"
#include "state/notice_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;

namespace {

// Test documents live in tests/fixtures/preferences/documents.json, by case name.
QString fixture(const char *name) {
    // Parsed on the first call and kept for the later ones, since a function-local static is
    // initialised a single time. An exception while parsing leaves it uninitialised, so the next
    // call would try again.
    static const ojson all = [] {
        QFile f(QStringLiteral(ARDO_FIXTURES_DIR "/preferences/documents.json"));
        // qFatal ends the process, so a wrong fixtures path stops the run here instead of showing
        // up as a string of parse errors in the tests.
        if (!f.open(QIODevice::ReadOnly))
            qFatal("fixture file missing");
        return ojson::parse(f.readAll().toStdString());
    }();
    // Each entry is a JSON string holding the text of a document, which lets a broken document
    // such as "not JSON" sit inside a valid file. at() throws for a name the file lacks, so a
    // mistyped case name fails instead of giving an empty document.
    return QString::fromStdString(all.at(name).get<std::string>());
}

// Reads through PreferenceStore and not through a GlobalProvider, so the checks see the stored
// text rather than a store's members. An absent key gives an empty string, which ojson::parse()
// then refuses by throwing.
QString storedDocument() {
    return PreferenceStore::instance()
        .getString(QString::fromLatin1(GlobalProvider::preferenceKey))
        .value_or(QString());
}

// Runs init() to its end before returning: waitFor() spins a nested event loop until the coroutine
// is done. Tests that need the state halfway through a start call init() themselves and hold on to
// the task.
std::unique_ptr<GlobalProvider> startedStore() {
    auto store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
    QCoro::waitFor(store->init());
    return store;
}

} // namespace

// Each test declares its TempState before any GlobalProvider, so the provider is destroyed first
// and can still use the state while it winds down. Keep that order in new tests.
class PreferenceDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two starts over one TempState: the first has to make up the ports and the secret, the second
    // has to find the same values again. They are copied into locals because the first store is
    // gone by the time they are compared.
    void firstAndSecondStart() {
        test::TempState state;
        // The direct port lives outside the store. Clearing it makes sure that the value compared
        // further down was set by this start and not by an earlier test.
        setDirectPort(std::nullopt);
        int apiPort = 0, directApiPort = 0;
        QString secret;
        {
            auto store = startedStore();
            apiPort = store->clashApiPort();
            directApiPort = store->directAPIPort();
            secret = store->clashApiPwd();
            QVERIFY(apiPort > 0 && directApiPort > 0);
            QVERIFY(apiPort != directApiPort);
            // 32 lower-case hex digits, the text form of 16 bytes.
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(secret).hasMatch());
            QCOMPARE(directPort(), std::optional<int>(directApiPort));
            const QString doc = storedDocument();
            QVERIFY(doc.contains(QString::number(apiPort)));
            QVERIFY(doc.contains(QString::number(directApiPort)));
            QVERIFY2(!doc.contains(secret), "the secret must not be in the preference document");
            // The check before looks for the secret's value, this one for its member name, so a
            // member written with an empty or different value fails as well.
            QVERIFY(!doc.contains(QStringLiteral("_clashApiPwd")));
            // The secret write runs after the document; let it finish before the next start.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SecretStore::fallbackFile()) || !secretPending(), 10000);
        }
        // Cleared again, or the value left by the first start would satisfy the check after the
        // load even if the load set nothing.
        setDirectPort(std::nullopt);
        auto second = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        QCoro::waitFor(second->tryLoadPreference());
        // The configuration builder may run right after loading: the port is known by then.
        QCOMPARE(directPort(), std::optional<int>(directApiPort));
        // The document is already loaded when init() runs. It must keep the loaded ports and
        // secret instead of making new ones, which the three comparisons below check.
        QCoro::waitFor(second->init());
        QCOMPARE(second->clashApiPort(), apiPort);
        QCOMPARE(second->directAPIPort(), directApiPort);
        QCOMPARE(second->clashApiPwd(), secret);
    }

    void documentIsOwnerOnly_data() {
        QTest::addColumn<bool>("existedReadable");
        QTest::newRow("first write") << false;
        QTest::newRow("earlier document readable by all") << true;
    }

    void documentIsOwnerOnly() {
        QFETCH(bool, existedReadable);
        test::TempState state;
        const QString file = paths::configDir() + QStringLiteral("/preferences.ini");
        // The bits that must be off. The owner's own bits are left out, so the test does not
        // depend on which of those the store sets.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther;
        // In the second row the file exists before the store writes to it. The read bits are added
        // by hand because the permissions of a new file depend on the umask, and a strict umask
        // would make this row the same as the first.
        if (existedReadable) {
            QFile earlier(file);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("[General]\nkept=yes\n");
            earlier.close();
            QVERIFY(earlier.setPermissions(earlier.permissions() | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther));
        }
        // Comes after the earlier file is prepared, so that the instance used below starts from
        // what is on disk.
        PreferenceStore::reset();
        const QString document =
            QStringLiteral("{\"_allProfile\":[{\"content\":\"https://h.invalid/s?t=1\"}]}");
        QVERIFY(PreferenceStore::instance().setString(QString::fromLatin1(GlobalProvider::preferenceKey),
                                                      document));
        // Ties the path built by hand to the one the store uses; without this the permission check
        // could look at an unrelated file.
        QCOMPARE(PreferenceStore::instance().fileName(), file);
        // The mask leaves just the group and other bits that are set, so a single stray one makes
        // the result differ from the empty set.
        QCOMPARE(QFile(file).permissions() & others, QFileDevice::Permissions());
        // The document is one key among others in the file. A write that tightens the permissions
        // by replacing the file must carry over the keys that were there.
        if (existedReadable)
            QCOMPARE(PreferenceStore::instance().getString(QStringLiteral("kept")), QStringLiteral("yes"));
    }

    // Saves are written on the writer thread in the order they were made: after a
    // burst, the newest is what a reader (and the next start) finds.
    void burstOfSavesEndsWithTheNewest() {
        test::TempState state;
        auto store = startedStore();
        // Fifty saves, ports 20000 to 20049, made without waiting in between; the last one is the
        // value expected below.
        for (int port = 20000; port < 20050; ++port)
            store->setMixedPort(port);
        // The order matters: the queued writes are finished first, then the instance is dropped,
        // so the document is read by a fresh instance after the burst has been written.
        PreferenceStore::finishWrites();
        PreferenceStore::reset();
        QCOMPARE(ojson::parse(storedDocument().toStdString())["_mixedPort"].get<int>(), 20049);
        // This time the document is read straight after the save, with neither finishWrites() nor
        // reset(). A reader in the same process has to see a save that may still be on its way to
        // the disk.
        store->setMixedPort(20100);
        QCOMPARE(ojson::parse(storedDocument().toStdString())["_mixedPort"].get<int>(), 20100);
    }

    // Pins the order in which members are written, for the document and for a profile inside it.
    // This works because ojson keeps members in the order they were parsed; a type that sorts its
    // keys would hide a change. A new member has to be added to these lists at the place where it
    // is written.
    void memberOrder() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        std::vector<std::unique_ptr<ProfileItem>> profiles;
        profiles.push_back(ProfileItem::fromJson(ojson::parse(fixture("profile").toStdString())));
        profiles.push_back(std::make_unique<ProfileItem>(QStringLiteral("http://b.invalid"),
                                                         QStringLiteral("B"), ProfileContentType::remote));
        // The vector is moved in, so the store owns the profiles from here on. This call and the
        // two setters save by themselves, which is why the document can be read right after them.
        store.replaceAllProfile(std::move(profiles));
        store.setRouteType(ClashModeType::direct);
        store.setIpRoute(IPRoute::remoteDNS);
        const ojson doc = ojson::parse(storedDocument().toStdString());
        std::vector<std::string> keys;
        for (const auto &item : doc.items())
            keys.push_back(item.key());
        const std::vector<std::string> expected{"_enabledMixed",     "_enabledTun",     "_filterTimeout",
                                                "_sortNodesByDelay", "_proxyIpv6",      "_agreePrivacyPolicy",
                                                "_useDarkMode",      "_usingProfileId", "_tunMode",
                                                "_language",         "_region",         "_mixedPort",
                                                "_clashApiPort",     "_directAPIPort",  "_ipRoute",
                                                "_routeType",        "_allProfile"};
        QCOMPARE(keys, expected);
        // Both choices are stored as numbers and not by name: direct is 2 here and remoteDNS is 2
        // below. Documents already on disk depend on these numbers, so they must not shift when a
        // choice is added.
        QVERIFY(doc["_routeType"] == 2);
        QVERIFY(doc["_ipRoute"] == 2);
        QVERIFY(doc["_allProfile"][0]["id"] == "p1");
        QVERIFY(doc["_allProfile"][1]["name"] == "B");
        std::vector<std::string> profileKeys;
        for (const auto &item : doc["_allProfile"][0].items())
            profileKeys.push_back(item.key());
        const std::vector<std::string> expectedProfileKeys{
            "id",          "pladID",        "iapData",     "payment",        "lastUpdate",
            "name",        "data",          "profileType", "profileRunType", "profileContentType",
            "content",     "total",         "nodes",       "used",           "webUrl",
            "expiredDate", "updateInterval"};
        QCOMPARE(profileKeys, expectedProfileKeys);
        // In memory nodes is a JSON value whose size() other tests take; in the document it is a
        // string that holds JSON, so it has to be parsed a second time.
        QVERIFY(doc["_allProfile"][0]["nodes"].is_string());
    }

    // Each case stores a document, loads it with tryLoadPreference() alone and looks at the
    // members. The rule they share is that a member that cannot be read costs that member and not
    // the rest of the document. init() is left out, so what is checked is the result of loading by
    // itself.
    void partialLoads() {
        struct Case {
            const char *name;
            QString document;
            // Takes the store as const, so a check can look but not change or save. The QCOMPARE
            // and QVERIFY in it return from the lambda, not from the test, so the loop below has
            // to ask whether one failed.
            std::function<void(const GlobalProvider &)> check;
        };
        const std::vector<Case> cases{
            {"index out of range keeps that member's default only", fixture("index out of range"),
             [](const GlobalProvider &s) {
                 QCOMPARE(s.enabledMixed(), false);
                 QCOMPARE(s.enabledTun(), true);
                 QCOMPARE(s.tunMode(), QStringLiteral("fake-ip"));
                 QCOMPARE(s.language(), QStringLiteral("en_US"));
                 QCOMPARE(s.mixedPort(), 9000);
                 QCOMPARE(s.clashApiPort(), 4000);
                 QCOMPARE(s.clashApiPwd(), QStringLiteral("s3"));
                 QCOMPARE(s.directAPIPort(), 4001);
                 QCOMPARE(directPort(), std::optional<int>(4001));
                 // localDNS is also what a store without a document has, so this is the member
                 // that stayed at its default. The default route type is rules, so the proxy on
                 // the next line shows that other members were still read.
                 QCOMPARE(s.ipRoute(), IPRoute::localDNS);
                 QCOMPARE(s.routeType(), ClashModeType::proxy);
                 QCOMPARE(s.allProfile().size(), std::size_t(1));
                 QCOMPARE(s.usingProfileId(), QStringLiteral("p1"));
                 QVERIFY(s.usingProfile());
             }},
            {"null keeps the initial value", fixture("null keeps the initial value"),
             [](const GlobalProvider &s) {
                 QCOMPARE(s.enabledTun(), false);
                 QCOMPARE(s.filterTimeout(), true);
             }},
            {"a string where a number belongs keeps that member's default",
             fixture("a string where a number belongs"),
             [](const GlobalProvider &s) {
                 QCOMPARE(s.region(), QStringLiteral("us"));
                 // 9111 is the mixed port of a store without a document, so the string found in
                 // its place was passed over.
                 QCOMPARE(s.mixedPort(), 9111);
                 QCOMPARE(s.clashApiPort(), 4000);
             }},
            {"unknown profile id", fixture("unknown profile id"),
             [](const GlobalProvider &s) {
                 QCOMPARE(s.allProfile().size(), std::size_t(1));
                 // The id is kept although no profile bears it, and usingProfile() is null. Code
                 // that needs a profile must therefore test the pointer, not whether the id is
                 // empty.
                 QCOMPARE(s.usingProfileId(), QStringLiteral("nope"));
                 QVERIFY(!s.usingProfile());
             }},
            {"known profile id", fixture("known profile id"),
             [](const GlobalProvider &s) {
                 QCOMPARE(s.routeType(), ClashModeType::direct);
                 QVERIFY(s.usingProfile());
                 QCOMPARE(s.usingProfile()->name(), QStringLiteral("Work"));
                 QCOMPARE(s.usingProfile()->nodes.size(), std::size_t(1));
                 QCOMPARE(s.usingProfile()->updateInterval, qint64(24));
             }},
            {"no profile list", fixture("no profile list"),
             [](const GlobalProvider &s) { QVERIFY(s.allProfile().empty()); }},
            {"empty profile list", fixture("empty profile list"),
             [](const GlobalProvider &s) { QVERIFY(s.allProfile().empty()); }},
            {"a profile without webUrl (older versions) loads", fixture("a profile without webUrl"),
             [](const GlobalProvider &s) {
                 QCOMPARE(s.proxyIpv6(), true);
                 QCOMPARE(s.allProfile().size(), std::size_t(1));
                 // QString compares a null and an empty string as equal, so this holds whichever
                 // of the two the load leaves.
                 QCOMPARE(s.allProfile().front()->webUrl, QString());
                 QCOMPARE(s.allProfile().front()->total, qint64(10));
                 QCOMPARE(s.usingProfileId(), QStringLiteral("p1"));
                 QVERIFY(s.usingProfile());
             }},
            {"not JSON", fixture("not JSON"),
             [](const GlobalProvider &s) { QCOMPARE(s.enabledTun(), false); }},
            {"not an object", fixture("not an object"),
             [](const GlobalProvider &s) { QCOMPARE(s.enabledMixed(), true); }},
            {"boolean of the wrong type", fixture("boolean of the wrong type"),
             [](const GlobalProvider &s) {
                 QCOMPARE(s.enabledMixed(), true);
                 // enabledTun starts as false, as the "not JSON" case shows, so true here was read
                 // from the document even though another boolean in it was of the wrong type.
                 QCOMPARE(s.enabledTun(), true);
             }},
        };
        for (const Case &c : cases) {
            // A new state for each case, so no case sees the document of the one before it.
            test::TempState state;
            PreferenceStore::instance().setString(QString::fromLatin1(GlobalProvider::preferenceKey),
                                                  c.document);
            GlobalProvider store(GlobalProvider::Options{false});
            QCoro::waitFor(store.tryLoadPreference());
            // Printed before the check, so that a failure in the log follows the name of its case.
            qInfo() << "case:" << c.name;
            c.check(store);
            // A failed macro has left only the lambda. Without this test the loop would go on, and
            // the output of later cases would bury the one that failed.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A document of another version loses nothing: members and profiles this version
    // does not know, and a profile it cannot read, are written back as they were.
    void otherVersionsDocumentIsKeptWhole() {
        test::TempState state;
        ojson doc = ojson::parse(fixture("a profile without webUrl").toStdString());
        // The nested braces make an object, {"level": 5}: nlohmann's JSON reads a list of pairs
        // that start with a string as members.
        doc["_newSetting"] = {{"level", 5}};
        doc["_allProfile"][0]["future"] = {{"x", 1}};
        // A copy taken after "future" was added, so the second profile carries an unknown member
        // too. Changing its id and type leaves the first profile as it is.
        ojson unreadable = doc["_allProfile"][0];
        unreadable["id"] = "p2";
        unreadable["profileType"] = 9; // a kind of profile this version does not know
        doc["_allProfile"].push_back(unreadable);
        const QString stored = QString::fromStdString(doc.dump());
        PreferenceStore::instance().setString(QString::fromLatin1(GlobalProvider::preferenceKey), stored);

        // Everything read is written back, by a save while the store still waits for the
        // credential store as by one after its start.
        const auto holdsEverything = [&] {
            const ojson saved = ojson::parse(storedDocument().toStdString());
            QVERIFY(saved["_newSetting"] == doc["_newSetting"]);
            QCOMPARE(saved["_allProfile"].size(), std::size_t(2));
            QVERIFY(saved["_allProfile"][0]["future"] == doc["_allProfile"][0]["future"]);
            QVERIFY(saved["_allProfile"][0]["webUrl"] == ojson(""));
            // Compares the whole profile, so nothing may be added to it either. The first profile
            // can be read and is written anew, and so gains an empty webUrl that it did not have.
            QVERIFY(saved["_allProfile"][1] == unreadable);
            QVERIFY(saved["_usingProfileId"] == ojson("p1"));
        };
        GlobalProvider store(GlobalProvider::Options{false});
        // Calling init() runs it up to the point where it first has to wait. The task is kept and
        // not awaited, so the save below falls in the middle of the start, when a careless save
        // would replace the stored document with defaults.
        auto starting = store.init();
        QVERIFY(!store.isPreferenceLoaded());
        QCoro::waitFor(store.savePreference());
        holdsEverything();
        QCoro::waitFor(std::move(starting));
        QCOMPARE(store.allProfile().size(), std::size_t(1)); // the unreadable one is not shown
        QCoro::waitFor(store.savePreference());
        holdsEverything();
    }

    // A document that cannot be read at all is copied aside, owner only, before any
    // save, and the user is told where.
    void unreadableDocumentIsKeptAside() {
        test::TempState state;
        const QString broken = fixture("not JSON");
        PreferenceStore::instance().setString(QString::fromLatin1(GlobalProvider::preferenceKey), broken);
        // The notice service is shared by the whole process; a notice left from before would
        // satisfy isVisible() below.
        NoticeService::instance()->dismiss();
        auto store = startedStore();
        const QDir folder = QFileInfo(PreferenceStore::instance().fileName()).absoluteDir();
        // Part of the copy's name varies, so it is found by pattern. Exactly one match also shows
        // that a single start does not make several copies.
        const QStringList kept =
            folder.entryList({QStringLiteral("preferences-unreadable-*.json")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile copy(folder.filePath(kept.first()));
        // Clears read and write for the owner and compares the rest with the empty set, so a
        // group, other or execute bit fails. Qt reports the file's owner and the current user as
        // separate flags, hence both pairs.
        QCOMPARE(copy.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(copy.readAll()), broken);
        QVERIFY(NoticeService::instance()->isVisible());
        QVERIFY(NoticeService::instance()->text().contains(copy.fileName()));
        QCoro::waitFor(store->savePreference()); // defaults now, the copy stays
        QVERIFY(copy.exists());
    }

    // The document holds the secret itself. Loading takes it from there, and the following save
    // must both leave it out of the document and hand it to the credential store, or the next
    // start would have no secret.
    void legacySecretMovesToCredentialStore() {
        test::TempState state;
        PreferenceStore::instance().setString(QString::fromLatin1(GlobalProvider::preferenceKey),
                                              fixture("legacy secret"));
        {
            GlobalProvider store(GlobalProvider::Options{false});
            QCoro::waitFor(store.init());
            QCOMPARE(store.clashApiPwd(), QStringLiteral("legacy"));
            // The next save moves it out of the document.
            QCoro::waitFor(store.savePreference());
            QVERIFY(!storedDocument().contains(QStringLiteral("legacy")));
            // The secret is written apart from the document and may come later, so the credential
            // store is asked repeatedly for up to ten seconds.
            QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(SecretStore::read()) ==
                                         std::optional<QString>(QStringLiteral("legacy")),
                                     10000);
        }
    }

    // Fixes the values a store has when there is nothing to load. Other tests here depend on them
    // to tell a default from a value that was read, so changing one means going through
    // partialLoads() too.
    void firstStartWithoutDocumentKeepsDefaults() {
        test::TempState state;
        GlobalProvider store(GlobalProvider::Options{false});
        QCoro::waitFor(store.tryLoadPreference());
        QCOMPARE(store.enabledMixed(), true);
        QCOMPARE(store.tunMode(), QStringLiteral("real-ip"));
        QCOMPARE(store.mixedPort(), 9111);
        QCOMPARE(store.ipRoute(), IPRoute::localDNS);
        QCOMPARE(store.routeType(), ClashModeType::rules);
        QCOMPARE(store.trafficData().uploadTotal, qint64(23234234));
        QCOMPARE(store.version(), QStringLiteral("other"));
        // Loading leaves the version at its initial "other"; it takes this call to replace it.
        store.readVersion();
        QVERIFY(store.version() != QStringLiteral("other"));
    }

private:
    // True while the credential store gives no secret. Each call blocks until the read is done.
    // The wait in firstAndSecondStart() ends when either this turns false or the fallback file
    // exists, because the secret may end up in either place.
    static bool secretPending() { return !QCoro::waitFor(SecretStore::read()).has_value(); }
};

QTEST_GUILESS_MAIN(PreferenceDocumentTest)
#include "test_preference_document.moc"
