// The bootstrap walk over a real PEP 503 tree on loopback, safe unpacking, the
// document cache with its refresh, address probing, versions and ardoctl bootstrap.
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "platform/preference_store.h"
#include "platform/url_opener.h"
#include "service/updater.h"
#include "service/user.h"
#include "support/await_task.h"
#include "support/local_server.h"
#include "support/scoped_env.h"
#include "support/service_servers.h"
#include "support/temp_state.h"

#include <QDirIterator>
#include <QTest>

using namespace ardo;
using namespace std::chrono_literals;

namespace {

// Returns paths relative to dir, each with a leading slash, because mid() cuts off exactly the
// length of dir; dir must therefore be passed without a trailing slash. The Hidden and System
// filters also report dot files, dangling links and device nodes, so a stray unpacked entry cannot
// go unnoticed. QDirIterator promises no order, hence the sort before callers compare whole lists.
QStringList entriesBelow(const QString &dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(dir.size());
    out.sort();
    return out;
}

} // namespace

// The slots share one package index and two misbehaving servers for the whole run. The index's hit
// counters therefore keep growing from slot to slot, and a slot that uses the shared index must
// compare differences, not absolute counts. The shared document stays as initTestCase built it;
// slots that need a variation change a copy.
class BootstrapTest : public QObject {
    Q_OBJECT
    test::LocalServer silent{test::LocalServer::Mode::Hold}; // a time-out
    test::TinyHttpServer api500;
    // Created in initTestCase instead of in place, because the index is built from the document
    // and the document contains the addresses of the two servers above.
    std::unique_ptr<test::PackageIndex> index;
    ojson data;

private Q_SLOTS:
    void initTestCase() {
        // The silent server holds its connections, so an attempt against it lasts until the time
        // limit. A short limit keeps the slots that walk past it or probe it quick.
        setHttpAttemptTimeout(400ms);
        // Set for the whole process, so the ardoctl child started in the last slot inherits it as
        // well.
        qputenv("ARDO_BOOTSTRAP_DATA_FOLDER", test::kDataFolder);
        api500.setHandler([](const auto &) {
            return test::TinyHttpServer::Response{500, "down", "text/plain"};
        });
        data = ojson::parse("{\"api_url\":[],\"contact_url\":[\"http://127.0.0.1:9/c\"],"
                            "\"official_url\":[\"http://127.0.0.1:9/o\"],\"version\":{\"current\":\"1.0.0\"},"
                            "\"prices\":{\"payments\":{\"other\":[]}}}");
        // One address that times out and one that answers with status 500. They are filled in at
        // run time because the servers' addresses are not known in the literal above. The index
        // has to be created after this step, or it would be given an empty api_url list.
        data["api_url"] = {silent.url(QStringLiteral("/api")).toString().toStdString(),
                           (QString::fromLatin1(api500.base()) + QStringLiteral("/api")).toStdString()};
        index = std::make_unique<test::PackageIndex>(data);
        QVERIFY(index->ok);
    }

    void linksOfAPage() {
        const QByteArray html = "<a href='a/pkg-1.0.tar.gz'>pkg-1.0.tar.gz</a><a href='x.tar.gz'>archive</a>"
                                "<a href='../../p/pkg-1.1.tar.gz'>pkg-<b>1.1.tar.gz</b></a>"
                                "<a href='w.whl'>pkg-1.1-py3-none-any.whl</a><a>pkg-2.tar.gz</a>";
        // Selection goes by the visible text, not by the href: "archive" is dropped although its
        // href ends in .tar.gz, and a name split by an inner tag is joined again. The wheel and
        // the anchor without an href are dropped too. Hrefs resolve against the page address,
        // whose trailing slash matters: "../../p/" climbs from /simple/pkg/ to /p/.
        const QStringList links = tarGzLinks(html, QUrl(QStringLiteral("http://h/simple/pkg/")));
        QCOMPARE(links, QStringList({QStringLiteral("http://h/simple/pkg/a/pkg-1.0.tar.gz"),
                                     QStringLiteral("http://h/p/pkg-1.1.tar.gz")}));
    }

    void walkSkipsBrokenPages() {
        test::TempState state;
        // Four pages that give no document come before the good one: a missing page, one that
        // times out, one that lists wheels and one whose archive has no data. Success therefore
        // means that none of these failures ended the walk.
        const QStringList pages{QString::fromLatin1(index->server.base()) +
                                    QStringLiteral("/simple/missing/"),
                                silent.url(QStringLiteral("/simple/pkg/")).toString(), index->page("wheels"),
                                index->page("nodata"), index->page("good")};
        const auto outcome = test::waitOutcome(readUpdateData(pages));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(*outcome.value == data); // 1.1, not the older 1.0
    }

    void firstTextNotJsonEndsTheWalk() {
        // The counter is cumulative, so the slot remembers its value first. An unchanged value
        // afterwards shows that the good page was not even requested: a page that yields text
        // decides the walk, even when that text does not parse, whereas a page without text is
        // passed over.
        const int before = index->hits.value("/simple/good/");
        const auto outcome = test::waitOutcome(readUpdateData({index->page("notjson"), index->page("good")}));
        QVERIFY(!outcome.error.isEmpty());
        QCOMPARE(index->hits.value("/simple/good/"), before);
    }

    void noPageYieldsADocument_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << "en_US"
                            << "Failed to read update data";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "无法读取更新信息";
        // The Hong Kong locale expects the same wording as zh_CN for this message.
        QTest::newRow("zh_HK") << "zh_HK"
                               << "无法读取更新信息";
    }
    void noPageYieldsADocument() {
        QFETCH(QString, language);
        QFETCH(QString, message);
        setCurrentLanguage(language);
        const auto outcome =
            test::waitOutcome(readUpdateData({index->page("wheels"), index->page("nodata")}));
        // The language is shared by the whole process and later slots compare English messages. It
        // is put back before QCOMPARE, since a failing QCOMPARE returns from the slot at once and
        // would leave the other language set.
        setCurrentLanguage(QStringLiteral("en_US"));
        QCOMPARE(outcome.error, message);
    }

    void unsafeArchivesStayInside_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("fails");
        QTest::newRow("dotdot, absolute, links, device") << "evil-1.0.tar.gz" << false;
        QTest::newRow("oversized member") << "bomb-1.0.tar.gz" << true;
        // Here the oversized member is one that would not be written anyway. The row still expects
        // a failure, so skipping a member must not exempt it from the size limit.
        QTest::newRow("oversized member skipped as unsafe") << "skipbomb-1.0.tar.gz" << true;
    }
    void unsafeArchivesStayInside() {
        QFETCH(QString, archive);
        QFETCH(bool, fails);
        QFile f(index->root() + QStringLiteral("/packages/") + archive);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTemporaryDir parent;
        // The target is one level below the temporary directory, so that a member climbing out
        // with ".." would land beside it and show up in the listing of the parent further down.
        const QString target = parent.filePath(QStringLiteral("inside"));
        bool threw = false;
        try {
            // The limit is 1,048,576 bytes. The evil archive fits and must unpack with its bad
            // members left out, while the bomb archive holds a 64 MiB file, 64 times the limit,
            // and must throw.
            const auto top = extractTarGz(f.readAll(), target, 1024 * 1024);
            QCOMPARE(*top, target + QStringLiteral("/evil-1.0"));
            // The exact list proves both halves: the ordinary files arrive, and nothing else does.
            // "link" appears as a plain folder, created for the file whose path runs through it,
            // so that file ends up below the target instead of wherever a link would have pointed.
            QCOMPARE(entriesBelow(target),
                     QStringList({QStringLiteral("/evil-1.0"), QStringLiteral("/evil-1.0/PKG-INFO"),
                                  QStringLiteral("/evil-1.0/link"),
                                  QStringLiteral("/evil-1.0/link/escape-through-link.txt"),
                                  QStringLiteral("/evil-1.0/test_data"),
                                  QStringLiteral("/evil-1.0/test_data/data.json")}));
        } catch (const APPException &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
        // Checked for the throwing rows too: even a refused archive may leave nothing beside the
        // target folder.
        QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("inside")});
        // A file written to an absolute path would not appear in the listing of the parent, so it
        // needs a check of its own.
        QVERIFY(!QFile::exists(index->absoluteEscape()));
        QVERIFY(!QFileInfo(target + QStringLiteral("/evil-1.0/link")).isSymLink());
    }

    void oversizedPageFailsAndLeavesNothing() {
        QTemporaryDir tmp;
        QString text;
        {
            // The inner block ends this override before the good page is read below. A page that
            // goes over the limit gives an empty text here rather than an exception, which is what
            // lets a walk go on to its next page.
            const test::ScopedEnv bound("ARDO_BOOTSTRAP_MAX_UNPACKED", "1048576");
            text = QCoro::waitFor(readUpdateData2(index->page("bomb"), tmp.path()));
        }
        QCOMPARE(text, QString());
        QVERIFY(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // The good page also leaves its directory clean.
        QVERIFY(!QCoro::waitFor(readUpdateData2(index->page("good"), tmp.path())).isEmpty());
        QVERIFY(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // Inflating runs on a worker thread: the call returns to the event loop at once.
    void unpackingLeavesTheEventLoopFree() {
        // 64 MiB to inflate: far longer than the call takes to return.
        QFile bomb(index->root() + QStringLiteral("/packages/bomb-1.0.tar.gz"));
        QVERIFY(bomb.open(QIODevice::ReadOnly));
        const QByteArray archive = bomb.readAll();
        QTemporaryDir parent;
        // The limit is 134,217,728 bytes, twice the 67,108,864 bytes of the file inside, so this
        // run must succeed. No event loop turn lies between the call and the isReady() check;
        // inflating within the call itself would have left the task already finished.
        auto task = extractTarGzInBackground(archive, parent.path(), qint64(128) << 20, 100);
        QVERIFY(!task.isReady());
        QCOMPARE(*QCoro::waitFor(std::move(task)), parent.path() + QStringLiteral("/bomb-1.0"));
        QCOMPARE(QFileInfo(parent.path() + QStringLiteral("/bomb-1.0/zeros.bin")).size(), qint64(64) << 20);
        // Its refusals arrive as they do without the thread.
        QTemporaryDir other;
        // The same archive with a 1 MiB limit: the error raised during background work has to
        // reach the awaiting caller with its text intact.
        QCOMPARE(test::waitOutcome(extractTarGzInBackground(archive, other.path(), 1024 * 1024, 100)).error,
                 QStringLiteral("archive too big"));
    }

    // A document nested 100,000 levels deep (200 KB) is refused, downloaded or stored,
    // and the stored one stays as it was.
    void deepDocumentIsRefused() {
        test::TempState state;
        auto &prefs = PreferenceStore::instance();
        const QString previous = QString::fromStdString(data.dump());
        prefs.setString(QString::fromLatin1(kBackupContentKey), previous);
        const test::ScopedEnv pages("ARDO_BOOTSTRAP_INDEX_URLS", index->page("deep").toUtf8());
        {
            User user;
            // The argument true forces a download although a stored text exists. The error must
            // come back to the caller instead of being covered up by that stored text, which the
            // next check finds unchanged.
            QVERIFY(!test::waitOutcome(user._getInfo(true)).error.isEmpty());
            QCOMPARE(*prefs.getString(QString::fromLatin1(kBackupContentKey)), previous);
        }
        // The brackets balance, so the text is well-formed JSON and its depth is what the reader
        // has to cope with. Storing it and starting with a new User sends it through the path that
        // reads the stored text rather than through a download.
        const QByteArray deep =
            "{\"api_url\":[],\"deep\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + '}';
        prefs.setString(QString::fromLatin1(kBackupContentKey), QString::fromLatin1(deep));
        User user;
        const QString error = test::waitOutcome(user._getInfo(false)).error;
        QVERIFY2(error.startsWith(QStringLiteral("bootstrap data cannot be read")), qPrintable(error));
        QVERIFY(!user.info);
    }

    void cacheAndRefresh() {
        test::TempState state;
        const test::ScopedEnv pages("ARDO_BOOTSTRAP_INDEX_URLS", index->page("good").toUtf8());
        const auto downloads = [this] { return index->hits.value("/simple/good/"); };
        auto &prefs = PreferenceStore::instance();
        int before = downloads();
        {
            // Two loads at once with nothing stored download once.
            User user;
            // Both calls are made before either is awaited, so the second arrives while the first
            // is still loading. It has to share that load; the count below would otherwise rise by
            // two.
            auto a = user._getInfo(false);
            auto b = user._getInfo(false);
            QVERIFY(QCoro::waitFor(std::move(a))["version"] == data["version"]);
            QVERIFY(QCoro::waitFor(std::move(b))["version"] == data["version"]);
            QCOMPARE(downloads(), before + 1);
            QCOMPARE(user.currentVersion, QStringLiteral("1.0.0"));
            const ojson stored =
                ojson::parse(prefs.getString(QString::fromLatin1(kBackupContentKey))->toStdString());
            // Arrays compare element by element and the address lists come shuffled, so both sides
            // are sorted first. The argument is taken by value, which leaves the originals in
            // their own order.
            auto sorted = [](ojson v) {
                std::sort(v.begin(), v.end());
                return v;
            };
            QVERIFY(sorted(stored["api_url"]) == sorted(data["api_url"]));
            // Loaded and fresh: no download, no write.
            prefs.setString(QString::fromLatin1(kLastRefreshTimeKey),
                            isoDateTime(QDateTime::currentDateTime().addSecs(-3 * 3600)));
            // Read back after writing, so that the later comparison is with the stored text
            // itself. Three hours is below the five-hour limit and the document is already loaded,
            // so the value must survive the call untouched.
            const QString time = *prefs.getString(QString::fromLatin1(kLastRefreshTimeKey));
            QCoro::waitFor(user._getInfo(false));
            QCOMPARE(downloads(), before + 1);
            QCOMPARE(*prefs.getString(QString::fromLatin1(kLastRefreshTimeKey)), time);
        }
        // A fresh start: 4 h 59 min uses the stored text and writes a new time; 5 h downloads.
        before = downloads();
        prefs.setString(QString::fromLatin1(kLastRefreshTimeKey),
                        isoDateTime(QDateTime::currentDateTime().addSecs(-(5 * 3600 - 60))));
        {
            User user;
            QCoro::waitFor(user._getInfo(false));
            QCOMPARE(downloads(), before);
            const auto written = QDateTime::fromString(
                *prefs.getString(QString::fromLatin1(kLastRefreshTimeKey)), Qt::ISODateWithMs);
            // The value set above was 5 * 3600 - 60 = 17,940 seconds old. An age below 60 seconds
            // therefore proves that the load wrote a new time although it downloaded nothing.
            QVERIFY(written.secsTo(QDateTime::currentDateTime()) < 60);
        }
        // The age is 18,000 seconds when written and can only grow until the load looks at it, so
        // the limit is reached without relying on exact timing. "before" is still valid, as the
        // previous step made no request.
        prefs.setString(QString::fromLatin1(kLastRefreshTimeKey),
                        isoDateTime(QDateTime::currentDateTime().addSecs(-5 * 3600)));
        {
            User user;
            QCoro::waitFor(user._getInfo(false));
            QCOMPARE(downloads(), before + 1);
        }
    }

    // A fresh document that lacks one of the required lists fails the load and leaves
    // both the stored text and the loaded document as they were.
    void documentWithoutARequiredListKeepsTheBackup_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("official_url") << "official_url";
        QTest::newRow("api_url") << "api_url";
    }
    void documentWithoutARequiredListKeepsTheBackup() {
        QFETCH(QString, missing);
        ojson incomplete = data;
        incomplete.erase(missing.toStdString());
        // An index of its own serves the shortened document, leaving the shared one as it was. Its
        // counters start fresh, which is why the hit count below can be compared with the absolute
        // value 1.
        test::PackageIndex incompleteIndex(incomplete);
        QVERIFY(incompleteIndex.ok);
        test::TempState state;
        auto &prefs = PreferenceStore::instance();
        const QString previous = QString::fromStdString(data.dump());
        prefs.setString(QString::fromLatin1(kBackupContentKey), previous);
        const test::ScopedEnv pages("ARDO_BOOTSTRAP_INDEX_URLS", incompleteIndex.page("good").toUtf8());
        User user;
        QVERIFY(QCoro::waitFor(user._getInfo(false)) == data); // from the stored text
        const QString error = test::waitOutcome(user._getInfo(true)).error;
        QVERIFY2(error.contains(missing), qPrintable(error));
        // One request in total: the first load came from the stored text although no refresh time
        // had been set, and the forced one made the single download.
        QCOMPARE(incompleteIndex.hits.value("/simple/good/"), 1);
        QCOMPARE(*prefs.getString(QString::fromLatin1(kBackupContentKey)), previous);
        QVERIFY(user.info && *user.info == data);
    }

    // A page, an archive or an archive walk over its cap fails that page; with no page
    // left the refresh fails and the stored document stays. Memory stays bounded: a
    // page that never ends is cut at its cap.
    void oversizedBootstrapKeepsTheBackup_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("endlessPage");
        QTest::newRow("page over its cap")
            << QByteArray("ARDO_BOOTSTRAP_MAX_PAGE") << QByteArray("64") << false;
        QTest::newRow("endless page") << QByteArray("ARDO_BOOTSTRAP_MAX_PAGE") << QByteArray("65536") << true;
        QTest::newRow("archive over its cap")
            << QByteArray("ARDO_BOOTSTRAP_MAX_ARCHIVE") << QByteArray("64") << false;
        QTest::newRow("too many archive entries")
            << QByteArray("ARDO_BOOTSTRAP_MAX_ENTRIES") << QByteArray("1") << false;
    }
    void oversizedBootstrapKeepsTheBackup() {
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, value);
        QFETCH(bool, endlessPage);
        test::TempState state;
        // Started for all rows, but used as the page just by the endless one; the other rows take
        // the good page and fail through their small caps.
        test::LocalServer flood(test::LocalServer::Mode::Flood);
        const QString pageUrl =
            endlessPage ? flood.url(QStringLiteral("/simple/pkg/")).toString() : index->page("good");
        const test::ScopedEnv pages("ARDO_BOOTSTRAP_INDEX_URLS", pageUrl.toUtf8());
        const test::ScopedEnv cap(setting.constData(), value);
        auto &prefs = PreferenceStore::instance();
        const QString previous = QString::fromStdString(data.dump());
        prefs.setString(QString::fromLatin1(kBackupContentKey), previous);
        User user;
        const QString error = test::waitOutcome(user._getInfo(true)).error;
        QCOMPARE(error, QStringLiteral("Failed to read update data"));
        QCOMPARE(*prefs.getString(QString::fromLatin1(kBackupContentKey)), previous);
        // For the endless page the cap is 65,536 bytes, and this bound is 1,024 times as large. It
        // leaves ample room for data already on its way when reading stops, yet fails if the page
        // is read without end.
        QVERIFY(flood.flooded() < 64 * 1024 * 1024);
        // Within the caps the same pages give the document.
        if (!endlessPage) {
            const test::ScopedEnv uncapped(setting.constData(), QByteArray());
            const ojson fresh = QCoro::waitFor(user._getInfo(true));
            QVERIFY(fresh["version"] == data["version"]); // the address lists come shuffled
            QCOMPARE(fresh["api_url"].size(), data["api_url"].size());
        }
    }

    void addressProbing() {
        test::TempState state;
        const test::ScopedEnv pages("ARDO_BOOTSTRAP_INDEX_URLS", index->page("good").toUtf8());
        User user;
        // The first address times out, the second answers 500: the second is chosen.
        const QString api = QCoro::waitFor(user.getAPIAddress());
        // A status of 500 counts as an answer, since probing asks whether an address can be
        // reached. The order of the loaded list does not matter: if the silent address comes first
        // it times out, and if it comes second it is not needed.
        QCOMPARE(api, QString::fromLatin1(api500.base()) + QStringLiteral("/api"));
        // No contact address answers, even after a forced refresh.
        const QString error = test::waitError(user.openContactURL());
        QCOMPARE(error, QStringLiteral("Failed to read update data contact_url"));
    }

    // Pages named by downloaded data reach the browser only as web addresses.
    void pagesOpenOnlyWebAddresses_data() {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<bool>("opens");
        // The server's handler ignores the path and answers 500 to everything, which is enough for
        // the address to be picked and opened.
        const QString web = QString::fromLatin1(api500.base()) + QStringLiteral("/contact");
        QTest::newRow("web page after local ones")
            << QStringList{QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                           QStringLiteral("x-scheme-handler://run"), web}
            << true;
        QTest::newRow("only local ones")
            << QStringList{QStringLiteral("file:///etc/passwd"), QStringLiteral("smb://h/share")} << false;
    }
    void pagesOpenOnlyWebAddresses() {
        QFETCH(QStringList, candidates);
        QFETCH(bool, opens);
        test::TempState state;
        QList<QUrl> opened;
        // The callback holds a reference to the local list, so it must be removed before the slot
        // returns. That is why it is reset right after the call and ahead of the checks, which can
        // return early.
        setUrlOpener([&opened](const QUrl &u) { opened << u; });
        User user;
        ojson doc = data;
        doc["contact_url"] = ojson::array();
        for (const QString &c : candidates)
            doc["contact_url"].push_back(c.toStdString());
        // Assigning the document directly skips loading, so the candidates keep the order given in
        // the row.
        user.info = doc;
        const QString error = test::waitError(user.openContactURL());
        setUrlOpener({});
        if (opens) {
            QCOMPARE(error, QString());
            // Exactly one address may be opened. The check takes the last candidate, so a row that
            // opens something must list its web address last.
            QCOMPARE(opened, QList<QUrl>{QUrl(candidates.last())});
        } else {
            // No candidate is a web page, and the forced refresh finds no pages here.
            QVERIFY2(error.startsWith(QStringLiteral("Failed to read update data")), qPrintable(error));
            QVERIFY(opened.isEmpty());
        }
    }

    // Package names are settings of their own: the pages name them as {packageN}.
    void packageNamesFillThePages() {
        const test::ScopedEnv pages(
            "ARDO_BOOTSTRAP_INDEX_URLS",
            "http://a/simple/{package1}/ http://b/pypi/simple/{package3}/ http://c/x/");
        const test::ScopedEnv first("ARDO_BOOTSTRAP_PACKAGE_1", "first-pkg");
        const test::ScopedEnv third("ARDO_BOOTSTRAP_PACKAGE_3", "third-pkg");
        // The setting is one text with spaces between the pages. A page without a placeholder
        // passes through unchanged, and numbers may be skipped: package 2 is neither set nor used
        // here.
        QCOMPARE(bootstrapIndexUrls(), (QStringList{"http://a/simple/first-pkg/",
                                                    "http://b/pypi/simple/third-pkg/", "http://c/x/"}));
    }

    void versions_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected"); // 1 bigger, 0 not, -1 fails
        QTest::newRow("patch") << "1.2.10"
                               << "1.2.9" << 1;
        QTest::newRow("equal") << "1.2.3"
                               << "1.2.3" << 0;
        // At least three parts are required, so this fails instead of treating the missing part as
        // zero; the four-part row below shows that a surplus part is accepted.
        QTest::newRow("two parts") << "1.2"
                                   << "1.2.3" << -1;
        // A minor number of 100 still does not lift 1.x above 2.0.0.
        QTest::newRow("weighted") << "1.100.0"
                                  << "2.0.0" << 0;
        QTest::newRow("not a number") << "1.x.0"
                                      << "1.0.0" << -1;
        QTest::newRow("extra part ignored") << "2.0.0.9"
                                            << "1.9.9" << 1;
    }
    void versions() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        // Stays -1 when isVersionBigger throws, which gives the failing rows a value that neither
        // true nor false can produce.
        int got = -1;
        try {
            got = isVersionBigger(a, b) ? 1 : 0;
        } catch (const APPException &) {
        }
        QCOMPARE(got, expected);
    }

    void ardoctlBootstrap() {
        QProcess ctl;
        ctl.start(QStringLiteral(ARDOCTL_PATH),
                  {QStringLiteral("bootstrap"), QStringLiteral("--index"), index->page("missing"),
                   QStringLiteral("--index"), index->page("good")});
        // The index answers from this event loop: wait without blocking it.
        QTRY_COMPARE_WITH_TIMEOUT(ctl.state(), QProcess::NotRunning, 60000);
        QCOMPARE(ctl.exitCode(), 0);
        // The output must be the document alone, with its address lists in their original order,
        // because the comparison covers the whole parsed text. The missing page given first is
        // skipped, as in the walk tested above.
        QVERIFY(ojson::parse(ctl.readAllStandardOutput().toStdString()) == data);

        // The same QProcess can be started again because the wait above saw it stop. This run has
        // no usable page: the message goes to standard error in the language chosen by --lang, and
        // trimmed() removes the line end.
        ctl.start(QStringLiteral(ARDOCTL_PATH),
                  {QStringLiteral("--lang"), QStringLiteral("zh_CN"), QStringLiteral("bootstrap"),
                   QStringLiteral("--index"), index->page("wheels")});
        QTRY_COMPARE_WITH_TIMEOUT(ctl.state(), QProcess::NotRunning, 60000);
        QCOMPARE(ctl.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(ctl.readAllStandardError()).trimmed(), QStringLiteral("无法读取更新信息"));
    }
};

// Runs the slots under a QCoreApplication, which supplies the event loop that the servers and
// tasks need without requiring a display.
QTEST_GUILESS_MAIN(BootstrapTest)
#include "test_bootstrap.moc"
