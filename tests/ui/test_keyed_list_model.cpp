// The in-place list model: any old list becomes any new one through removes, inserts,
// moves and data changes only (never a reset), and views' persistent indexes follow
// their rows. Random lists, some with repeated names, checked by Qt's model tester.
#include "support/node_names.h"
#include "ui/nodes/node_list_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using ardo::test::names;

namespace {

QList<NodeItem> randomList(QRandomGenerator &random, int names, bool repeats) {
    QList<NodeItem> list;
    QStringList pool;
    for (int i = 0; i < names; ++i)
        pool << QStringLiteral("n%1").arg(i);
    const int size = int(random.bounded(names + 1));
    for (int i = 0; i < size; ++i) {
        const int pick = int(random.bounded(pool.size()));
        NodeItem n;
        n.name = pool[pick];
        n.delay = int(random.bounded(500));
        if (!repeats)
            pool.removeAt(pick);
        list << n;
        if (pool.isEmpty())
            break;
    }
    return list;
}

} // namespace

class KeyedListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anyListToAnyList_data() {
        QTest::addColumn<bool>("repeats");
        QTest::newRow("distinct names") << false;
        QTest::newRow("repeated names") << true;
    }
    void anyListToAnyList() {
        QFETCH(bool, repeats);
        QRandomGenerator random(20261215);
        NodeListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (int round = 0; round < 400; ++round) {
            const QList<NodeItem> before = model.nodes();
            const QList<NodeItem> next = randomList(random, 12, repeats);
            // A view's hold on a row whose name is in both lists once.
            QPersistentModelIndex held;
            QString heldName;
            for (int row = 0; row < before.size(); ++row)
                if (names(next).count(before[row].name) == 1 && names(before).count(before[row].name) == 1) {
                    held = model.index(row);
                    heldName = before[row].name;
                    break;
                }
            model.update(next);
            QCOMPARE(names(model.nodes()), names(next));
            QCOMPARE(model.rowCount(), next.size());
            for (int row = 0; row < next.size(); ++row)
                QCOMPARE(model.data(model.index(row), NodeListModel::DelayRole).toInt(), next[row].delay);
            if (!heldName.isEmpty()) {
                QVERIFY(held.isValid());
                QCOMPARE(model.data(held, NodeListModel::NameRole).toString(), heldName);
            }
        }
        QCOMPARE(resets.count(), 0);
    }
};

QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "test_keyed_list_model.moc"
