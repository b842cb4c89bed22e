// A tool or test may make its own store (built without its start-up, filled with its
// own data) the process-wide one, but only before anything has used the store: the
// pages and the engine must never see two.
#include "state/global_provider.h"
#include "support/temp_state.h"

#include <QTest>

using namespace ardo;

class InstalledStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void installedStoreIsTheInstanceUntilTheEnd() {
        test::TempState state;
        QVERIFY(!GlobalProvider::installInstance(nullptr));
        auto *store = new GlobalProvider(GlobalProvider::Options{.startInit = false}, this);
        QVERIFY(GlobalProvider::installInstance(store));
        QCOMPARE(GlobalProvider::instance(), store);
        QVERIFY(!store->isInitialized()); // no start-up ran behind the tool's back

        GlobalProvider other(GlobalProvider::Options{.startInit = false});
        QVERIFY(!GlobalProvider::installInstance(&other));
        QCOMPARE(GlobalProvider::instance(), store);
    }
};

QTEST_MAIN(InstalledStoreTest)
#include "test_installed_store.moc"
