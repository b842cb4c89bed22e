// How the window's end-to-end tests start: two proxy servers offered as one
// subscription, added as a profile to a store started as the program does (privacy
// policy agreed, tunnel profile installed), and the main window open and in front, where
// the core is polled. The test's ConnectWorld is prepared first.
#pragma once

#include "state/global_provider.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/main_window.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

namespace ardo::test {

class TwoNodeWindow {
public:
    std::unique_ptr<ShadowsocksServer> proxy1, proxy2;
    std::unique_ptr<TinyHttpServer> subscriptions;
    std::unique_ptr<TempState> state;
    std::unique_ptr<GlobalProvider> store;
    MainWindow main;

    // Empty when the window is up with nodes "node-1" and "node-2", else why not.
    QString open(QSize size = {1200, 800}) {
        proxy1 = std::make_unique<ShadowsocksServer>();
        proxy2 = std::make_unique<ShadowsocksServer>();
        if (!proxy1->ok() || !proxy2->ok())
            return QStringLiteral("proxy servers did not start");
        subscriptions = std::make_unique<TinyHttpServer>();
        subscriptions->serve("/sub",
                             {200, subscriptionOf({proxy1->outbound("node-1"), proxy2->outbound("node-2")}),
                              "application/json"});
        state = std::make_unique<TempState>();
        store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        if (const QString started = startAgreedStore(*store); !started.isEmpty())
            return started;
        if (addDownloadedProfile(*store, QString::fromLatin1(subscriptions->base() + "/sub"),
                                 QStringLiteral("e2e"))
                .isEmpty())
            return QStringLiteral("the subscription was not added");
        if (const QString opened = main.open(store.get(), size); !opened.isEmpty())
            return opened;
        main.window->requestActivate();
        if (!QTest::qWaitForWindowActive(main.window))
            return QStringLiteral("the window did not come to the front");
        return {};
    }

    // Stops the core and the store's work, as the program's Exit does.
    void quit() {
        if (store)
            QCoro::waitFor(store->quit());
    }
};

} // namespace ardo::test
