// ProfileItem::update against a real subscription server on loopback.
#include "base/blocking_wait.h"
#include "base/constants.h"
#include "base/types.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "profiles/profile_item.h"
#include "support/local_server.h"
#include "support/scoped_env.h"

#include <QtTest>

#include <limits>

using namespace ardo;
using namespace ardo::test;
using namespace std::chrono_literals;

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A subscription the parser takes: one Shadowsocks outbound.
const QByteArray kGoodSubscription =
    R"({"outbounds":[{"type":"shadowsocks","tag":"A","server":"127.0.0.1","server_port":1,)"
    R"("method":"aes-128-gcm","password":"x"}]})";
// Lets the Headers type be a column of a test table. It has to stand outside any namespace, and
// the alias is needed because the comma in the full type would split the macro's arguments.
Q_DECLARE_METATYPE(Headers)

namespace {

// A missing file aborts the whole run, since QVERIFY in a helper would just return from the helper
// and let the test go on with empty data.
QByteArray fixture(const char *name) {
    QFile f(QStringLiteral(ARDO_FIXTURES_DIR "/network/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

std::unique_ptr<ProfileItem> remoteProfile(const QString &url, const QString &name, QList<bool> *loading) {
    auto profile = std::make_unique<ProfileItem>(url, name, ProfileContentType::remote);
    // The listener keeps the bare pointer, so the caller's list has to outlive the profile. The
    // tests declare the list first for that reason.
    profile->loadingListener = [loading](bool value) { loading->append(value); };
    return profile;
}

// The message of the APPException the update threw, or nullopt when it succeeded.
std::optional<QString> runUpdate(ProfileItem &profile, bool silent = false, QString language = "cn") {
    try {
        // Runs the coroutine to its end and rethrows what it threw. The language argument is what
        // the server is told in VPN-Language; error texts follow setCurrentLanguage, so the
        // default "cn" still gives English messages here.
        blockingWait(profile.update(silent, language));
    } catch (const APPException &e) {
        return e.message();
    }
    return std::nullopt;
}

} // namespace

// Most tests start a LocalServer on loopback, point a ProfileItem at it, run update() through
// runUpdate and then look at the profile, at the recorded loading changes and at what the server
// saw. Two stay local: headerRules hands a response straight to the profile, and localProfile
// checks that no connection is made.
class TestProfileUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // These settings are global to the process and are put back before every test and every data
    // row. Otherwise the 300 ms timeout, a closed direct port or a Chinese language set by one
    // test would spoil the next.
    void init() {
        setCurrentLanguage(QStringLiteral("en_US"));
        setHttpAttemptTimeout(5000ms);
        setDirectPort(std::nullopt);
        setDirectInboundInUse(true); // as while the core runs
    }

    // The whole refresh: request headers, the four response headers, the body, the
    // loading state, and the way out through the core's direct inbound.
    void fullRefresh() {
        LocalServer server;
        const QByteArray body = fixture("core_document.json");
        server.respond = [body](const SeenRequest &) {
            return httpResponse(
                200,
                {{"Subscription-Userinfo", "upload=1; download=2; total=10; expire=1700"},
                 {"profile-update-interval", "24"},
                 {"profile-web-page-url", "https://example.test/account"},
                 {"content-disposition", "attachment; filename*=UTF-8''%E8%AE%A2%E9%98%85.yaml"}},
                body);
        };
        // Stands in for the core's direct inbound and passes requests on. Its count and the
        // server's are both checked to be 1, so the request went this way and was not repeated
        // directly.
        LocalServer inbound(LocalServer::Mode::Forward);
        setDirectPort(inbound.port());
        QList<bool> loading;
        // The empty name is deliberate: a name already set would win over the file name in the
        // response.
        auto profile =
            remoteProfile(server.url(QStringLiteral("/sub?token=secret")).toString(), {}, &loading);
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        // Attached before the update starts, or the signal for loading being switched on would be
        // missed.
        QSignalSpy changed(profile.get(), &ProfileItem::changed);

        const auto error = runUpdate(*profile, false, QStringLiteral("en_US"));
        QCOMPARE(error, std::nullopt);
        QCOMPARE(profile->nodes.size(), 2u);
        QCOMPARE(profile->profileType, ProfileType::singBox);

        QCOMPARE(inbound.seen().size(), 1);
        QCOMPARE(server.seen().size(), 1);
        const SeenRequest &request = server.seen().first();
        QCOMPARE(request.header("User-Agent"), QByteArray("sing-box/clash/clash-meta/mihomo/nimbrel"));
        QCOMPARE(request.header("VPN-Language"), QByteArray("en_US"));
        // Nothing of the app's own beyond the two; the rest is the HTTP stack's.
        const QList<QByteArray> allowed{"host",       "connection",   "accept-encoding", "accept-language",
                                        "user-agent", "vpn-language", "proxy-connection"};
        // Compared in lower case because HTTP header names ignore case. On a failure the name of
        // the unexpected header is printed.
        for (const auto &[key, value] : request.headers)
            QVERIFY2(allowed.contains(key.toLower()), key.constData());

        QCOMPARE(profile->total, 10);
        // The download figure alone is the usage: upload=1 and download=2 give 2, not 3.
        QCOMPARE(profile->used, 2);
        QCOMPARE(profile->expiredDate, 1700);
        QCOMPARE(profile->updateInterval, 24);
        QCOMPARE(profile->webUrl, QStringLiteral("https://example.test/account"));
        // The name is taken from the filename* form, with its percent escapes decoded as UTF-8.
        QCOMPARE(profile->name(), QStringLiteral("订阅.yaml"));
        QCOMPARE(profile->data, QString::fromUtf8(body));
        QCOMPARE(loading, (QList<bool>{true, false}));
        QVERIFY(!profile->isLoading());
        QVERIFY(changed.size() >= 3); // loading on, name, loading off
        QVERIFY(profile->lastUpdate && *profile->lastUpdate >= before);

        const QDateTime last = *profile->lastUpdate;
        // The interval is in hours and the age is compared in whole minutes: 24 hours are 1440
        // minutes, and the age must exceed that. At 1440 minutes and 59 seconds the age still
        // counts as 1440, so the update falls due at minute 1441.
        QVERIFY(!profile->isNeedUpdate(last.addSecs(1440 * 60 + 59)));
        QVERIFY(profile->isNeedUpdate(last.addSecs(1441 * 60)));
        // A server may announce an interval no clock reaches.
        profile->updateInterval = std::numeric_limits<qint64>::max();
        // Turning the largest 64-bit number of hours into minutes would overflow, and a negative
        // result would make the profile look due at once.
        QVERIFY(!profile->isNeedUpdate(last.addYears(100)));
    }

    // Response-header rules, as a table over applyResponseHeaders.
    void headerRules_data() {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QString>("initialName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("webUrl");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("fails");

        // The profile starts with webUrl "old", interval 7 and total 99.
        QTest::newRow("nothing, nameless") << Headers{} << ""
                                           << "Unknow"
                                           << "old" << 7LL << 99LL << false;
        QTest::newRow("nothing, named") << Headers{} << "Mine"
                                        << "Mine"
                                        << "old" << 7LL << 99LL << false;
        // The file name is just a fallback for a profile without a name. With neither, as in the
        // first row, the name becomes "Unknow", spelled that way.
        QTest::newRow("name kept over file name")
            << Headers{{"content-disposition", "attachment; filename=x.yaml"}} << "Mine"
            << "Mine"
            << "old" << 7LL << 99LL << false;
        QTest::newRow("quoted file name")
            << Headers{{"content-disposition", "attachment; filename=\"my sub.yaml\""}} << ""
            << "my sub.yaml"
            << "old" << 7LL << 99LL << false;
        // The bytes stand in the header without any escape and must be read as UTF-8; as Latin-1
        // they would come out as six wrong characters.
        QTest::newRow("raw UTF-8 file name")
            << Headers{{"content-disposition", "attachment; filename=\"\xe8\x8a\x82\xe7\x82\xb9.yaml\""}}
            << "" << QStringLiteral("节点.yaml") << "old" << 7LL << 99LL << false;
        // The opening quote is never closed, so no file name is taken and the fallback name
        // applies. This is not an error.
        QTest::newRow("unusable file name")
            << Headers{{"content-disposition", "attachment; filename=\"open"}} << ""
            << "Unknow"
            << "old" << 7LL << 99LL << false;
        // A header that is present but unreadable sets the interval to 0; it does not keep the
        // earlier 7. A negative number ends at 0 as well.
        QTest::newRow("non-numeric interval") << Headers{{"profile-update-interval", "daily"}} << "n"
                                              << "n"
                                              << "old" << 0LL << 99LL << false;
        QTest::newRow("negative interval") << Headers{{"profile-update-interval", "-3"}} << "n"
                                           << "n"
                                           << "old" << 0LL << 99LL << false;
        // An address that is not a web page is refused, and the header still replaces what was
        // stored: the old address is cleared, not kept.
        QTest::newRow("bad web page") << Headers{{"profile-web-page-url", "javascript:alert(1)"}} << "n"
                                      << "n"
                                      << "" << 7LL << 99LL << false;
        // The header's presence resets the figures before its parts are read. It names just
        // expire, so total falls from 99 to 0.
        QTest::newRow("userinfo resets figures") << Headers{{"subscription-userinfo", "expire=5"}} << "n"
                                                 << "n"
                                                 << "old" << 7LL << 0LL << false;
        // Shows the order of the steps. total=12 is taken before "many" fails, and the failure
        // ends the processing: the interval stays 7 although the header says 3, and the name stays
        // empty instead of becoming "Unknow".
        QTest::newRow("non-numeric quota fails")
            << Headers{{"subscription-userinfo", "total=12; upload=many"}, {"profile-update-interval", "3"}}
            << ""
            << ""
            << "old" << 7LL << 12LL << true;
    }
    void headerRules() {
        QFETCH(Headers, headers);
        QFETCH(QString, initialName);
        QFETCH(QString, name);
        QFETCH(QString, webUrl);
        QFETCH(qint64, interval);
        QFETCH(qint64, total);
        QFETCH(bool, fails);
        ProfileFields fields;
        fields.updateInterval = 7;
        fields.total = 99;
        fields.webUrl = QStringLiteral("old");
        // The address is not contacted, because the response is handed over directly below.
        ProfileItem profile(QStringLiteral("http://127.0.0.1:1/"), initialName, ProfileContentType::remote,
                            std::move(fields));
        HttpResponse response;
        response.statusCode = 200;
        response.headers = headers;
        bool threw = false;
        try {
            profile.applyResponseHeaders(response);
        } catch (const APPException &e) {
            threw = true;
            // A bad figure gives the bare sentence, without the reason that follows it for a
            // document that does not parse.
            QCOMPARE(e.message(), QStringLiteral("Failed to parse subscription."));
        }
        QCOMPARE(threw, fails);
        // Checked for the failing row too, where these values show how far the processing got
        // before it threw.
        QCOMPARE(profile.name(), name);
        QCOMPARE(profile.webUrl, webUrl);
        QCOMPARE(profile.updateInterval, interval);
        QCOMPARE(profile.total, total);
    }

    // Hostile or broken answers end in the localised failures, never a crash, and
    // leave the stored subscription, its nodes and its figures as they were: only a
    // 2xx answer that parses replaces them.
    void badAnswers_data() {
        QTest::addColumn<QByteArray>("response");
        // Large but within what the HTTP stack keeps; beyond it, the stack drops the
        // header section's rest (last row).
        const QByteArray huge(60 * 1024, 'a');
        // 20000 short pairs, about 189 KB in all, none of them a key that the other tests use for
        // a figure.
        QByteArray manyParts;
        for (int i = 0; i < 20000; ++i)
            manyParts += "k" + QByteArray::number(i) + "=1; ";
        QTest::newRow("non-UTF-8 body") << httpResponse(200, {}, "\xff\xfe\x00garbage\xc3");
        QTest::newRow("empty body") << httpResponse(200);
        QTest::newRow("error status with a page") << httpResponse(404, {}, "<html>not found</html>");
        // The body would parse and the figures are well formed, so the status alone must keep both
        // from being stored.
        QTest::newRow("error status with a subscription") << httpResponse(
            503, {{"subscription-userinfo", "upload=1; download=2; total=3"}}, kGoodSubscription);
        QTest::newRow("non-numeric quota")
            << httpResponse(200, {{"subscription-userinfo", "total=x"}}, "body");
        QTest::newRow("huge file name")
            << httpResponse(200, {{"content-disposition", "attachment; filename=" + huge}}, "body");
        // The body "b" is no subscription either, so this and the neighbouring rows end in a
        // failure even if the header itself is tolerated.
        QTest::newRow("huge quota header") << httpResponse(200, {{"subscription-userinfo", manyParts}}, "b");
        QTest::newRow("huge number") << httpResponse(200, {{"subscription-userinfo", "total=" + huge}}, "b");
        QTest::newRow("oversized header dropped by the stack")
            << httpResponse(200, {{"subscription-userinfo", "total=" + QByteArray(300 * 1024, 'a')}}, "b");
        QTest::newRow("binary header value")
            << httpResponse(200, {{"content-disposition", "attachment; filename*=UTF-8''\x01\x7f%00"}}, "b");
        QTest::newRow("not HTTP at all") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n");
        // The header promises 100 bytes, but 5 arrive before the connection closes. The part that
        // came must not be taken for the whole body.
        QTest::newRow("truncated body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort");
    }
    void badAnswers() {
        QFETCH(QByteArray, response);
        LocalServer server;
        server.respond = [response](const SeenRequest &) { return response; };
        QList<bool> loading;
        auto profile = remoteProfile(server.url().toString(), QStringLiteral("Sub"), &loading);
        // Recognisable old values for everything a refresh could overwrite. The figures matter
        // because applyResponseHeaders alone can change them before it throws, as headerRules
        // shows; after a failed update they must still be 777 and 7.
        profile->data = QStringLiteral("old");
        profile->nodes = ojson::array({{{"tag", "kept"}}});
        profile->total = 777;
        profile->used = 7;
        const auto error = runUpdate(*profile);
        QVERIFY(error);
        // Two messages are possible, depending on how far the answer got: a broken transfer or an
        // error status is a network failure, while a complete answer with bad content is a parse
        // failure.
        QVERIFY2(error->startsWith(QLatin1String("Failed to parse subscription.")) ||
                     *error == QLatin1String("[Sub] Network Failed."),
                 qPrintable(*error));
        QCOMPARE(profile->data, QStringLiteral("old"));
        QVERIFY(profile->nodes == ojson::array({{{"tag", "kept"}}}));
        QCOMPARE(profile->total, qint64(777));
        QCOMPARE(profile->used, qint64(7));
        // The loading state is switched off on the failure path as well.
        QCOMPARE(loading, (QList<bool>{true, false}));
    }

    // A subscription over its cap fails like a download that broke: the stored text
    // and nodes stay as they were.
    void oversizedSubscriptionKeepsTheOldData() {
        // Limits the body to 64 KiB as long as this object lives, so it has to exist before the
        // update starts.
        const ScopedEnv cap("ARDO_SUBSCRIPTION_MAX_BODY", "65536");
        LocalServer server(LocalServer::Mode::Flood);
        QList<bool> loading;
        auto profile = remoteProfile(server.url().toString(), QStringLiteral("Sub"), &loading);
        profile->data = QStringLiteral("old");
        profile->nodes = ojson::array({{{"tag", "kept"}}});
        QCOMPARE(runUpdate(*profile), std::optional<QString>(QStringLiteral("[Sub] Network Failed.")));
        QCOMPARE(profile->data, QStringLiteral("old"));
        QVERIFY(profile->nodes == ojson::array({{{"tag", "kept"}}}));
        QCOMPARE(loading, (QList<bool>{true, false}));
        // The server can send without end, so a bounded amount proves that the download was cut
        // off. 64 MiB is 1024 times the cap, which leaves ample room for what the socket buffers
        // took in before the connection closed.
        QVERIFY(server.flooded() < 64 * 1024 * 1024);
    }

    void nonUtf8BodyIsStoredAsText() {
        LocalServer server;
        // A stray byte in a node's name: the subscription still parses, and the stored
        // text carries U+FFFD where the byte was.
        QByteArray body = kGoodSubscription;
        // 0xff cannot occur in UTF-8. Bytes like this are refused when given straight to the
        // parser, as in badInput, but here the update has to accept the body.
        body.replace("\"tag\":\"A\"", "\"tag\":\"A\xff\"");
        server.respond = [body](const SeenRequest &) { return httpResponse(200, {}, body); };
        auto profile = std::make_unique<ProfileItem>(server.url().toString(), QStringLiteral("Sub"),
                                                     ProfileContentType::remote);
        QCOMPARE(runUpdate(*profile), std::optional<QString>());
        QVERIFY(profile->data.contains(QStringLiteral("\"tag\":\"A\uFFFD\"")));
    }

    void networkFailureIsLocalised_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en_US") << "en_US"
                               << "[Sub] Network Failed.";
        QTest::newRow("zh_CN") << "zh_CN" << QStringLiteral("[Sub] 无法获取最新订阅内容");
        QTest::newRow("zh_HK") << "zh_HK" << QStringLiteral("[Sub] 無法取得最新訂閱內容");
        // Taiwan gets the same sentence as Hong Kong.
        QTest::newRow("zh_TW") << "zh_TW" << QStringLiteral("[Sub] 無法取得最新訂閱內容");
    }
    void networkFailureIsLocalised() {
        QFETCH(QString, language);
        QFETCH(QString, message);
        setCurrentLanguage(language);
        // Both ways out are closed, the direct inbound here and the server's own address below, so
        // no route can succeed by accident.
        setDirectPort(closedPort());
        QList<bool> loading;
        auto profile = remoteProfile(QStringLiteral("http://127.0.0.1:%1/sub").arg(closedPort()),
                                     QStringLiteral("Sub"), &loading);
        QCOMPARE(runUpdate(*profile), std::optional<QString>(message));
        QCOMPARE(loading, (QList<bool>{true, false}));
        QVERIFY(!profile->isLoading());
    }

    void timeoutIsANetworkFailure() {
        // Replaces the five seconds from init() so that the test is quick. The server takes the
        // connection and holds it without answering, and the result must read like any other
        // network failure.
        setHttpAttemptTimeout(300ms);
        LocalServer server(LocalServer::Mode::Hold);
        auto profile = std::make_unique<ProfileItem>(server.url().toString(), QStringLiteral("Slow"),
                                                     ProfileContentType::remote);
        QCOMPARE(runUpdate(*profile), std::optional<QString>(QStringLiteral("[Slow] Network Failed.")));
    }

    void emptyContent() {
        QList<bool> loading;
        auto profile = remoteProfile(QString(), QStringLiteral("Empty"), &loading);
        // A remote profile without an address fails with its own message. The loading state has
        // already been switched on by then and is switched off again.
        QCOMPARE(runUpdate(*profile), std::optional<QString>(QStringLiteral("profile is empty.")));
        QCOMPARE(loading, (QList<bool>{true, false}));
    }

    // A silent refresh swallows every failure, never shows loading and counts as an
    // attempt.
    void silentRefresh_data() {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("unreachable") << false;
        QTest::newRow("unparsable") << true;
    }
    void silentRefresh() {
        QFETCH(bool, serverUp);
        LocalServer server;
        server.respond = [](const SeenRequest &) { return httpResponse(200, {}, "nothing useful"); };
        const QString url =
            serverUp ? server.url().toString() : QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        QList<bool> loading;
        auto profile = remoteProfile(url, QStringLiteral("Sub"), &loading);
        // Three days old and then expected to be from today, in both rows: a failed silent attempt
        // still moves the time, which keeps it from being due again at once.
        profile->lastUpdate = QDateTime::currentDateTime().addDays(-3);
        profile->data = QStringLiteral("old");
        QCOMPARE(runUpdate(*profile, true), std::nullopt);
        // The listener is attached, so an empty list means that no loading change was reported.
        QVERIFY(loading.isEmpty());
        QVERIFY(profile->lastUpdate->daysTo(QDateTime::currentDateTime()) == 0);
        QCOMPARE(profile->data, QStringLiteral("old")); // an answer that does not parse replaces nothing
        // The server runs in both rows but is addressed in just one; a count of 1 also shows that
        // a bad answer is not fetched again.
        QCOMPARE(server.seen().size(), serverUp ? 1 : 0);
    }

    // A local profile parses its own content and touches no network.
    void localProfile() {
        LocalServer inbound(LocalServer::Mode::Forward);
        setDirectPort(inbound.port());
        QList<bool> loading;
        // For a local profile the first argument is the document itself, where a remote one has
        // its address.
        ProfileItem profile(QString::fromUtf8(fixture("local_nodes.json")), QStringLiteral("Local"),
                            ProfileContentType::local);
        profile.loadingListener = [&loading](bool v) { loading.append(v); };
        const auto error = runUpdate(profile);
        QCOMPARE(error, std::nullopt);
        QCOMPARE(profile.nodes.size(), 1u);
        QCOMPARE(profile.nodes[0]["type"], "trojan");
        QVERIFY(loading.isEmpty());
        // The direct inbound is set up and listening, so a request sent by mistake would be
        // counted here.
        QCOMPARE(inbound.connections(), 0);

        // A plain sentence reads as YAML text without any list, so the failure is the Clash one
        // with its reason. A local profile reports it like a remote one.
        ProfileItem junk(QStringLiteral("not a document"), QStringLiteral("Junk"), ProfileContentType::local);
        QCOMPARE(runUpdate(junk),
                 std::optional<QString>(
                     QStringLiteral("Failed to parse subscription. The document has no \"proxies\" list.")));
    }

    // A profile removed while its download runs is left alone when the answer comes:
    // the server deletes the profile as the request reaches it and only then answers,
    // so the answer always arrives for a profile that is gone (the sanitizer build
    // sees any use of it). The same answer fills a profile that stays, so the answer
    // is one the update would have used.
    void profileDeletedDuringDownload_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("status");
        QTest::newRow("a subscription, refresh shown") << false << 200;
        QTest::newRow("a subscription, silent refresh") << true << 200;
        QTest::newRow("an error page, refresh shown") << false << 500;
        QTest::newRow("an error page, silent refresh") << true << 500;
    }

    void profileDeletedDuringDownload() {
        QFETCH(bool, silent);
        QFETCH(int, status);
        LocalServer server;
        ProfileItem *doomed = nullptr;
        server.respond = [&doomed, status](const SeenRequest &) {
            // The pointer is cleared before the object is destroyed, so a second request would
            // delete nothing, and the test can see afterwards that the deletion took place.
            delete std::exchange(doomed, nullptr);
            return httpResponse(status, {{"Subscription-Userinfo", "upload=1; download=2; total=10"}},
                                kGoodSubscription);
        };
        QList<bool> loading;
        // Ownership passes from the smart pointer to the server's answer function above, which
        // deletes the profile. Keeping the unique_ptr would delete it twice.
        doomed = remoteProfile(server.url().toString(), QStringLiteral("Gone"), &loading).release();
        // The task is held here and not by the profile, so it can be waited for after the profile
        // is gone.
        QCoro::Task<> task = doomed->update(silent);
        std::optional<QString> error;
        try {
            blockingWait(std::move(task));
        } catch (const APPException &e) {
            error = e.message();
        }
        QCOMPARE(server.seen().size(), 1);
        QVERIFY(!doomed);
        // Nothing reports on the profile once it is gone: no error, no end of loading.
        QCOMPARE(error, std::nullopt);
        // The shown refresh reported the start of loading while the profile was alive, and nothing
        // after that. A silent one reported nothing at all.
        QCOMPARE(loading, silent ? QList<bool>{} : QList<bool>{true});

        // Control: the same answer reaches a profile that is not deleted.
        server.respond = [status](const SeenRequest &) {
            return httpResponse(status, {{"Subscription-Userinfo", "upload=1; download=2; total=10"}},
                                kGoodSubscription);
        };
        QList<bool> kept;
        auto stays = remoteProfile(server.url().toString(), QStringLiteral("Stays"), &kept);
        // The status-500 answer leaves the nodes empty and is an error for a shown refresh but not
        // for a silent one. With 200 there is one node and no error in either case.
        const auto result = runUpdate(*stays, silent);
        QCOMPARE(stays->nodes.size(), status == 200 ? 1u : 0u);
        QCOMPARE(result.has_value(), status != 200 && !silent);
    }
};

// A core application is enough, since the network code needs an event loop but no display.
QTEST_GUILESS_MAIN(TestProfileUpdate)
#include "test_profile_update.moc"
