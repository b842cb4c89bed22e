// The floor the program's window is measured against: a Qt application with one
// Material window holding one label, and nothing else.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Like the program, it stays alive after its window is closed, so its hidden
    // memory can be read too.
    QApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "import QtQuick.Controls\n"
                    "ApplicationWindow {\n"
                    "    width: 1100; height: 720; visible: true\n"
                    "    Label { anchors.centerIn: parent; text: \"Baseline\" }\n"
                    "}\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QApplication::exec();
}
