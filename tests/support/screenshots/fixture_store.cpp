/*
 * Fills a store and a connections backend with invented data so that the pages have something to
 * draw. The store's data is tied together by strings: plan ids link profiles to the price list,
 * the profile in use is named by its id, and the auto-select group points at its member by name.
 * Profile dates hang on the wall clock, while the speed graph and the connections run on fixed
 * clocks. The connections are written as a JSON answer and read back through
 * readConnectionsAnswer, so their rows pass through that reader instead of being built by hand.
 */
#include "support/screenshots/fixture_store.h"

#include "core/connections_answer.h"
#include "service/user.h"
#include "state/global_provider.h"
#include "ui/connections/connections_backend.h"
#include "ui/dashboard/speed_history.h"

#include <QDateTime>

#include <cmath>

#include <memory>
#include <vector>

namespace ardo::test {

namespace {

// The LL suffix makes the whole product 64-bit; 5 * GiB is 5 368 709 120, which does not fit in 32
// bits.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// The profile counts as updated two hours before the call, whatever day it runs. Sizes are in
// bytes and expiry is in seconds since the epoch, with 0 for the profile that has not been paid
// for.
std::unique_ptr<ProfileItem> profile(const QString &id, const QString &content, const QString &name,
                                     const QString &plan, qint64 used, qint64 total, qint64 expiry) {
    ProfileFields f;
    f.id = id;
    f.pladID = plan;
    f.profileType = ProfileType::singBox;
    f.lastUpdate = QDateTime::currentDateTime().addSecs(-2LL * 3600);
    f.updateInterval = 12;
    f.used = used;
    f.total = total;
    f.expiredDate = expiry;
    return std::make_unique<ProfileItem>(content, name, ProfileContentType::remote, f);
}

// The id is the hash of the name in hex, so equal names give equal ids: keep each name in the list
// distinct.
NodeItem node(const QString &name, const QString &type, int delay, bool testing = false) {
    NodeItem n;
    n.name = name;
    n.type = type;
    n.delay = delay;
    n.isTesting = testing;
    n.id = QStringLiteral("fixture-%1").arg(qHash(name), 0, 16);
    return n;
}

ojson plan(const char *id, const char *name, const char *data1, const char *data2, const char *price) {
    return {{"id", id}, {"name", name}, {"data1", data1}, {"data2", data2}, {"price", price}};
}

// Two tabs per language: monthly plans (a free trial among them) and longer ones,
// the chosen one with a description too long for its line.
ojson priceList() {
    // Each language holds the same plan ids in the same tabs and order; only texts and prices
    // differ. A plan chosen by id, such as shop.plan.12, therefore exists in all three, and a plan
    // added here belongs in the other two lists as well.
    ojson prices = ojson::object();
    prices["en_US"] = {
        {{"tab", "Monthly"},
         {"item",
          {plan("shop.trial.0", "Trial", "Free trial", "5 GB for 3 days", "Free"),
           plan("shop.plan.1", "Basic", "50 GB / month", "2 devices, standard nodes", "$4.99"),
           plan("shop.plan.12", "Pro", "100 GB / month",
                "10 devices, all nodes, IPLC lines, priority support, streaming in every region and a shared "
                "family dashboard",
                "$9.99")}}},
        {{"tab", "Longer"},
         {"item",
          {plan("shop.plan.6", "Family", "200 GB / month for 6 months", "5 devices, all nodes, IPLC lines",
                "$49.99"),
           plan("shop.plan.3", "Basic Year", "50 GB / month for a year", "2 devices", "$45.00"),
           plan("shop.custom.-1", "Business", "Business", "Tell us what you need", "Contact us")}}}};
    prices["zh_CN"] = {
        {{"tab", "月付"},
         {"item",
          {plan("shop.trial.0", "试用", "免费试用", "3 天 5 GB", "免费"),
           plan("shop.plan.1", "基础", "每月 50 GB", "2 台设备，标准节点", "¥35"),
           plan("shop.plan.12", "专业", "每月 100 GB",
                "10 台设备，全部节点，IPLC 专线，优先客服，全球流媒体解锁，共享家庭面板与每月流量报告",
                "¥68")}}},
        {{"tab", "长期"},
         {"item",
          {plan("shop.plan.6", "家庭", "半年 每月 200 GB", "5 台设备，全部节点，IPLC 专线", "¥328"),
           plan("shop.plan.3", "基础年付", "全年 每月 50 GB", "2 台设备", "¥298"),
           plan("shop.custom.-1", "企业", "企业定制", "告诉我们您的需要", "联系我们")}}}};
    prices["zh_HK"] = {
        {{"tab", "月付"},
         {"item",
          {plan("shop.trial.0", "試用", "免費試用", "3 天 5 GB", "免費"),
           plan("shop.plan.1", "基本", "每月 50 GB", "2 部裝置，標準節點", "HK$39"),
           plan("shop.plan.12", "專業", "每月 100 GB",
                "10 部裝置，全部節點，IPLC 專線，優先客服，全球串流解鎖，共享家庭面板及每月流量報告",
                "HK$78")}}},
        {{"tab", "長期"},
         {"item",
          {plan("shop.plan.6", "家庭", "半年 每月 200 GB", "5 部裝置，全部節點，IPLC 專線", "HK$388"),
           plan("shop.plan.3", "基本年費", "全年 每月 50 GB", "2 部裝置", "HK$348"),
           plan("shop.custom.-1", "企業", "企業定制", "告訴我們您的需要", "聯絡我們")}}}};
    return prices;
}

} // namespace

void fillFixtureStore(GlobalProvider &store) {
    // Expiry dates are offsets from this moment in seconds: 30 * 86400 = 2 592 000 puts the paid
    // plan thirty days ahead, and 3 * 86400 = 259 200 puts the expired one three days back, on any
    // day the tool runs.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::vector<std::unique_ptr<ProfileItem>> profiles;
    // The addresses are never fetched: the store was built without its start-up.
    profiles.push_back(profile(QStringLiteral("fixture-paid"),
                               QStringLiteral("https://subscription.invalid/api/v1/client/subscribe?token="
                                              "3f9a1c7e52b84d0f9e6a2b71c5d8e04a&flag=sing-box"),
                               QStringLiteral("Pro Plan"), QStringLiteral("shop.plan.12"), 37 * GiB,
                               100 * GiB, now + 30LL * 86400));
    // Only 12 of 50 GiB are used, so the date alone marks this plan as over, not its quota.
    profiles.push_back(profile(
        QStringLiteral("fixture-expired"), QStringLiteral("https://subscription.invalid/basic"),
        QStringLiteral("Basic Plan"), QStringLiteral("shop.plan.3"), 12 * GiB, 50 * GiB, now - 3LL * 86400));
    // Not paid for yet, so it has no subscription address, no usage and no expiry; only the 200
    // GiB of its plan is known.
    profiles.push_back(profile(QStringLiteral("fixture-unpaid"), QString(), QStringLiteral("Family Plan"),
                               QStringLiteral("shop.plan.6"), 0, 200 * GiB, 0));
    profiles.back()->payment = QStringLiteral("Card"); // the method chosen when it was bought
    // Ownership of the profiles moves to the store here, so changes through the local vector, like
    // the payment above, have to come before this line.
    store.replaceAllProfile(std::move(profiles));
    store.setUsingProfileId(QStringLiteral("fixture-paid"));

    // Kept in a variable because it is both a member's name and the group's current choice; the
    // two must match to the last character, flag included.
    const QString hk = QStringLiteral("🇭🇰 Hong Kong 01");
    // Delays cover every colour class, no measurement (-1) and a failed test (-2).
    QList<NodeItem> members = {
        node(hk, QStringLiteral("Shadowsocks"), 38),
        node(QStringLiteral("🇭🇰 Hong Kong 02"), QStringLiteral("Shadowsocks"), 64),
        node(QStringLiteral("🇭🇰 Hong Kong 03 IPLC"), QStringLiteral("Trojan"), 92),
        node(QStringLiteral("🇯🇵 Tokyo 01"), QStringLiteral("VMess"), 120),
        node(QStringLiteral("🇯🇵 Osaka 02"), QStringLiteral("VMess"), 178),
        node(QStringLiteral("🇸🇬 Singapore 01"), QStringLiteral("Trojan"), 205, true),
        node(QStringLiteral("🇸🇬 Singapore 02"), QStringLiteral("Trojan"), 260),
        node(QStringLiteral("🇹🇼 Taipei 01"), QStringLiteral("VLESS"), 310),
        node(QStringLiteral("🇹🇼 Taichung 02"), QStringLiteral("VLESS"), 395),
        node(QStringLiteral("🇰🇷 Seoul 01"), QStringLiteral("Hysteria2"), 450),
        node(QStringLiteral("🇺🇸 Los Angeles 01"), QStringLiteral("Shadowsocks"), 520),
        node(QStringLiteral("🇺🇸 San Jose 02"), QStringLiteral("Shadowsocks"), 640),
        node(QStringLiteral("🇺🇸 New York 03"), QStringLiteral("VMess"), 780),
        node(QStringLiteral("🇬🇧 London 01"), QStringLiteral("Trojan"), 910),
        node(QStringLiteral("🇩🇪 Frankfurt 01"), QStringLiteral("VLESS"), 1150),
        node(QStringLiteral("🇫🇷 Paris 01"), QStringLiteral("VLESS"), 1420),
        node(QStringLiteral("🇳🇱 Amsterdam 01"), QStringLiteral("Hysteria2"), 1890),
        node(QStringLiteral("🇦🇺 Sydney 01"), QStringLiteral("Shadowsocks"), 2400),
        node(QStringLiteral("🇨🇦 Toronto 01"), QStringLiteral("Shadowsocks"), 3100),
        node(QStringLiteral("🇮🇳 Mumbai 01"), QStringLiteral("Trojan"), 4800),
        node(QStringLiteral("🇧🇷 São Paulo 01"), QStringLiteral("VMess"), -2),
        node(QStringLiteral("🇹🇷 Istanbul 01"), QStringLiteral("VMess"), -2),
        node(QStringLiteral("🇦🇪 Dubai 01"), QStringLiteral("Trojan"), -1),
        node(QStringLiteral("🇿🇦 Johannesburg 01"), QStringLiteral("Trojan"), -1),
        node(QStringLiteral("日本 东京 高速 04"), QStringLiteral("Shadowsocks"), 150),
        node(QStringLiteral("香港 標準 05"), QStringLiteral("Shadowsocks"), 70),
        node(QStringLiteral("👨‍💻 Developer Line 🚀"), QStringLiteral("VLESS"), 330),
        node(QStringLiteral("A very long node name that does not fit on one card line at all 01"),
             QStringLiteral("Shadowsocks"), 560),
        node(QStringLiteral("Direct Backup"), QStringLiteral("Shadowsocks"), -1),
    };
    // The group shows 38 ms because that is the delay of the member it points at, the lowest
    // measured one in the list, as a URLTest group would choose.
    NodeItem group = node(QStringLiteral("autoSelect"), QStringLiteral("URLTest"), 38);
    group.now = hk;
    // The user chose a node by hand; the group keeps testing its own best member.
    members[3].selected = true;

    // The selected flag is set before this line because both lists take copies of the members.
    // Index 3 is Tokyo 01; a node inserted above it would shift the selection. Each list has the
    // group first and then 29 members, 30 entries in all.
    store.allNodes = QList<NodeItem>{group} + members;
    store.setProxyNodes(QList<NodeItem>{group} + members);
    store.setSelectedNode(members[3]);

    store.setCoreStatus(CoreStatus::running);
    // 3725 s = 3600 + 2 * 60 + 5, shown as 1 h 2 min 5 s.
    store.setElapsedSeconds(3725);
    store.setTrafficData({734LL * 1024 * 1024, 5 * GiB + 612LL * 1024 * 1024, 48LL * 1024 * 1024, 23});

    // A minute of traffic for the speed graph: a reading each second, download in
    // waves, upload lower and steadier.
    SpeedHistory *speed = SpeedHistory::create(nullptr, nullptr);
    std::int64_t nowMs = 0;
    // The clock reads nowMs by reference, so each step of the loop sets the time at which its
    // reading is taken.
    speed->setClock([&nowMs] { return nowMs; });
    std::int64_t up = 0, down = 0;
    // Both ends are included, which gives kSeconds + 1 readings and so kSeconds intervals between
    // them.
    for (int second = 0; second <= SpeedHistory::kSeconds; ++second) {
        nowMs = second * 1000LL;
        // addTotals takes running totals, not speeds. Download grows by 900 000 at second 0 and by
        // 1 016 127 at second 1, so the total is then 1 916 127. The growth stays between 200 000
        // and 1 600 000 a second, so the total never falls.
        down += std::int64_t(900'000 + 700'000 * std::sin(second / 6.0));
        up += std::int64_t(120'000 + 60'000 * std::cos(second / 4.0));
        speed->addTotals(up, down);
    }
    // This also replaces the clock that refers to the local nowMs, which is gone once the function
    // returns. The time stays at that of the last reading, so the graph does not age between
    // pictures.
    speed->setClock([] { return std::int64_t(SpeedHistory::kSeconds) * 1000; }); // time stands still

    // What the service client knows after its start-up; the service offers a newer
    // version, so the update button shows.
    store.readVersion();
    store.userAPI->userId = QStringLiteral("3f2a9c1e-7b4d-4e0a-9d55-0c1b2a3e4f5a");
    store.userAPI->deviceInfo = QStringLiteral("Ardo Laptop 14 (x86_64)");
    store.userAPI->currentVersion = QStringLiteral("0.2.0");
    // Emitted by hand after the three assignments, so that a listener reads the new values.
    Q_EMIT store.userAPI->identityChanged();
    store.userAPI->prices = priceList();
}

// May be called again for each picture: the ids, times and counters are the same every time.
void fillFixtureConnections(ConnectionsBackend &backend) {
    // Each fixture has either a host or an ip, the other being empty, so both ways of naming a
    // target appear. Chains start at the node or outbound used and go outwards through its groups.
    struct Fixture {
        const char *host, *ip, *port, *network, *rule;
        std::vector<std::string> chains;
        std::int64_t up, down;
        int ageSeconds;
    };
    const std::vector<Fixture> fixtures = {
        {"www.example.com",
         "",
         "443",
         "tcp",
         "final",
         {"🇭🇰 Hong Kong 01", "autoSelect", "proxy"},
         48213,
         9812733,
         4},
        {"", "192.0.2.53", "53", "udp", "dns => hijack-dns", {"direct"}, 84, 212, 1},
        {"a-very-long-subdomain-name.of-a-content-delivery-network.example.net",
         "",
         "443",
         "tcp",
         "rule_set=geosite-cn => route(direct)",
         {"direct"},
         1200,
         3400,
         75},
        {"", "2001:db8::10", "8443", "tcp", "final", {"🇯🇵 東京 02", "proxy"}, 5500000, 123456789, 3725},
        {"video.example.org",
         "",
         "443",
         "udp",
         "final",
         {"🇸🇬 Singapore 05 IPLC", "proxy"},
         90000,
         88000000,
         300},
    };
    // A fixed instant instead of the wall clock, used for the start times and for the backend's
    // clock, so the ages come out equal in every run.
    const std::int64_t now =
        QDateTime::fromString(QStringLiteral("2026-12-16T12:00:00Z"), Qt::ISODate).toMSecsSinceEpoch();
    ApiJson answer = {{"downloadTotal", 0}, {"uploadTotal", 0}, {"connections", ApiJson::array()}};
    int i = 0;
    for (const Fixture &f : fixtures) {
        // An age of 75 s gives a start at 11:58:45. Qt::UTC matters: it makes the text end in Z,
        // while a local time would be written without any offset.
        const QString start = QDateTime::fromMSecsSinceEpoch(now - std::int64_t(f.ageSeconds) * 1000, Qt::UTC)
                                  .toString(Qt::ISODate);
        // The counter is padded to eight digits, so the first id starts with 00000001 and each row
        // has its own.
        answer["connections"].push_back({{"id", QStringLiteral("%1-0000-4000-8000-000000000000")
                                                    .arg(++i, 8, 10, QLatin1Char('0'))
                                                    .toStdString()},
                                         {"metadata",
                                          {{"network", f.network},
                                           {"destinationIP", f.ip},
                                           {"destinationPort", f.port},
                                           {"host", f.host}}},
                                         {"upload", f.up},
                                         {"download", f.down},
                                         {"start", start.toStdString()},
                                         {"chains", f.chains},
                                         {"rule", f.rule}});
    }
    // Set before the answer is handed over, so the backend already has the fixed time when it
    // takes the rows. The lambda holds a copy of now because the backend keeps it after this
    // function returns.
    backend.setClock([now] { return now; });
    backend.takeAnswer(readConnectionsAnswer(QByteArray::fromStdString(answer.dump()), true));
}

} // namespace ardo::test
