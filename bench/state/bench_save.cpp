// A save of a document with ten subscriptions of 2 MiB each, with their nodes. The
// window's thread is held only while the document's frame is built; the large parts
// are put in, made text and written on the writer thread.
#include "bench_util.h"

#include "platform/app_paths.h"
#include "platform/preference_store.h"
#include "state/global_provider.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

using namespace ardo;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    paths::setStateRoot(dir.path());
    GlobalProvider store(GlobalProvider::Options{false});
    QCoro::waitFor(store.tryLoadPreference());
    std::vector<std::unique_ptr<ProfileItem>> profiles;
    for (int i = 0; i < 10; ++i) {
        // 2 MiB of subscription text and, as parsing it would give, 5,000 nodes.
        ProfileFields f;
        f.data = QString(2 << 20, QLatin1Char('a' + i));
        for (int n = 0; n < 5000; ++n)
            f.nodes.push_back({{"type", "trojan"},
                               {"tag", "node " + std::to_string(n)},
                               {"server", "h" + std::to_string(n) + ".example"},
                               {"server_port", 443},
                               {"password", "p"},
                               {"tls", {{"enabled", true}, {"server_name", "s.example"}}}});
        profiles.push_back(std::make_unique<ProfileItem>(QStringLiteral("https://s.invalid/%1").arg(i),
                                                         QStringLiteral("P%1").arg(i),
                                                         ProfileContentType::remote, std::move(f)));
    }
    store.replaceAllProfile(std::move(profiles));
    PreferenceStore::finishWrites();

    // Each round starts from an idle writer, as a save after a user's action does.
    int port = 20000;
    std::vector<double> held;
    for (int round = 0; round < 20; ++round) {
        PreferenceStore::finishWrites();
        QElapsedTimer t;
        t.start();
        store.setMixedPort(++port);
        held.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(held.begin(), held.end());
    std::printf("%-48s best %9.3f ms  median %9.3f ms  worst %9.3f ms  (%zu runs)\n",
                "save, caller's thread held (10 x 2 MiB)", held.front(), held[held.size() / 2], held.back(),
                held.size());
    PreferenceStore::finishWrites();
    bench::measure("save, until on disk (10 x 2 MiB)", 5, [&] {
        store.setMixedPort(++port);
        PreferenceStore::finishWrites();
    });
    return 0;
}
