// Figures for the engine: building a configuration with 10,000 outbounds, decoding a
// "/proxies" answer of 2,000 members, and one polling cycle of 1,000 nodes (decode,
// filter, sort, update the list model in place), in wall and CPU time.
#include "bench_util.h"

#include "base/constants.h"
#include "core/clash_api.h"
#include "platform/app_paths.h"
#include "profiles/template.h"
#include "state/global_provider.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

using namespace ardo;

namespace {

// Tags are unique and ports run up from 10000, so n can reach 55536 before a port passes 65535.
// The last address octet wraps at 250: node-250 shares its address with node-0 but not its port.
ojson outbounds(int n) {
    ojson list = ojson::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"type", "shadowsocks"},
                        {"tag", "node-" + std::to_string(i)},
                        {"server", "198.51.100." + std::to_string(i % 250)},
                        {"server_port", 10000 + i},
                        {"method", "aes-128-gcm"},
                        {"password", "secret-" + std::to_string(i)}});
    return list;
}

// The names depend on `members` alone and `round` only moves the latencies: node-1 has 37 in round
// 0 and 38 in round 1. Two rounds thus differ in values but not in their set of nodes.
QByteArray proxiesAnswer(int members, int round) {
    ojson proxies = ojson::object();
    ojson all = ojson::array({"autoSelect"});
    proxies["autoSelect"] = {{"type", "URLTest"}, {"now", "node-1"}, {"history", ojson::array()}};
    for (int i = 0; i < members; ++i) {
        const std::string name = "node-" + std::to_string(i);
        all.push_back(name);
        proxies[name] = {{"type", "Shadowsocks"},
                         {"history", ojson::array({{{"time", "2026-01-01T00:00:00Z"},
                                                    {"delay", (i * 37 + round) % 900}}})}};
    }
    proxies["proxy"] = {{"type", "Selector"}, {"now", "autoSelect"}, {"all", all}};
    return QByteArray::fromStdString(ojson{{"proxies", proxies}}.dump());
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    setDirectPort(40000);

    const ojson many = outbounds(10000);
    bench::measure("buildTemplate, 10,000 outbounds", 20, [&] {
        const ojson c = buildTemplate(QStringLiteral("/tmp/cache.db"), QStringLiteral("127.0.0.1:9090"),
                                      QStringLiteral("s"), ClashModeType::rules, true, true,
                                      IPRoute::localDNS, many, true);
        // The expected size is the 10,000 outbounds passed in plus five from the template itself;
        // a change to that fixed set must change this number too, or the benchmark aborts.
        if (c["outbounds"].size() != 10005)
            std::abort();
    });

    const QByteArray answer2000 = proxiesAnswer(2000, 0);
    bench::measure("decode /proxies, 2,000 members", 50, [&] {
        const auto nodes = ClashApi::nodesFromProxies(ClashApi::decodeObject(answer2000));
        // 2,001 is autoSelect plus the 2,000 nodes, the names the proxy group lists; the group
        // itself is not counted.
        if (nodes.size() != 2001)
            std::abort();
    });

    // One polling cycle as the store runs it: the same names every second with new
    // latencies, so the model updates its rows in place.
    QTemporaryDir state;
    // Set before the store is made, so that what it keeps under the state root goes to the
    // temporary directory.
    paths::setStateRoot(state.path());
    GlobalProvider store(GlobalProvider::Options{false});
    store.setSortNodesByDelay(true);
    store.setFilterTimeout(false);
    std::vector<QByteArray> answers;
    for (int round = 0; round < 2; ++round)
        answers.push_back(proxiesAnswer(1000, round));
    int round = 0;
    double cpu = 0;
    const int cycles = 50;
    bench::measure("polling cycle, 1,000 nodes (decode+filter+sort+model)", cycles, [&] {
        // measure() times the wall clock only, so the body adds up its own CPU time.
        const double start = bench::cpuMs();
        // The answers alternate, so each cycle after the first brings new latencies. node-827
        // swings between 899 and 0 while the others move by one, which shifts the order by delay.
        store.allNodes = ClashApi::nodesFromProxies(ClashApi::decodeObject(answers[size_t(round++ % 2)]));
        // filterNodes() is a coroutine; waiting here keeps its work inside the timed cycle.
        QCoro::waitFor(store.filterNodes());
        cpu += bench::cpuMs() - start;
    });
    std::printf("%-48s mean CPU %9.3f ms per cycle\n", "polling cycle, 1,000 nodes", cpu / cycles);
    return 0;
}
