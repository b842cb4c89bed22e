// QML reaches the very objects the C++ side uses: the engine would otherwise build a
// second store of its own (with its own start-up, ports and core) behind the pages.
#include "l10n/l10n_qml.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/program_qml.h"
#include "support/temp_state.h"
#include "ui/logs/logs_backend.h"
#include "ui/shell/window_controller.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace ardo;

class QmlSingletonsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qmlSeesTheProcessObjects() {
        test::TempState state;
        QQmlEngine engine;
        test::setUpLikeTheProgram(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "import ArdoVPN.App\n"
                          "QtObject {\n"
                          "    property QtObject store: GlobalProvider\n"
                          "    property QtObject notices: NoticeService\n"
                          "    property QtObject window: WindowController\n"
                          "    property QtObject texts: L10n\n"
                          "    property QtObject user: GlobalProvider.userAPI\n"
                          "    property QtObject logs: LogsBackend\n"
                          "}\n",
                          QUrl(QStringLiteral("file:///ardo-test-singletons.qml")));
        std::unique_ptr<QObject> seen(component.create());
        QVERIFY2(seen, qPrintable(component.errorString()));
        QCOMPARE(seen->property("store").value<QObject *>(), GlobalProvider::instance());
        QCOMPARE(seen->property("notices").value<QObject *>(), NoticeService::instance());
        QCOMPARE(seen->property("window").value<QObject *>(), WindowController::instance());
        QCOMPARE(seen->property("texts").value<QObject *>(), L10n::instance());
        QVERIFY(GlobalProvider::instance()->userAPI);
        QCOMPARE(seen->property("user").value<QObject *>(), GlobalProvider::instance()->userAPI);
        // The engine must not own (and so delete) the process objects.
        QCOMPARE(QQmlEngine::objectOwnership(GlobalProvider::instance()), QQmlEngine::CppOwnership);
        // "Show log" and the page reach the one backend, which follows the core's file.
        QCOMPARE(seen->property("logs").value<QObject *>(), LogsBackend::instance());
        QCOMPARE(QQmlEngine::objectOwnership(LogsBackend::instance()), QQmlEngine::CppOwnership);
    }
};

QTEST_MAIN(QmlSingletonsTest)
#include "test_qml_singletons.moc"
