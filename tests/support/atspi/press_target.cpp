// ardo_atspi_target: one Qt Quick button that renames itself when pressed. The
// accessibility test presses it through AT-SPI to show that a press reaches a Qt Quick
// control's click handler, whatever the program's own window shows today.
//
// Qt 6.4 turns an accessible "Press" on a Controls button into the attached
// Accessible.pressAction signal only; the button's own clicked() does not run. A
// control that must work from a screen reader forwards it, as this one does.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ardo-atspi-target"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "import QtQuick.Controls\n"
                    "ApplicationWindow {\n"
                    "    width: 300; height: 200; visible: true; title: \"Press target\"\n"
                    "    Button {\n"
                    "        id: button\n"
                    "        anchors.centerIn: parent\n"
                    "        text: \"Press me\"\n"
                    "        onClicked: text = \"Pressed\"\n"
                    "        Accessible.onPressAction: button.clicked()\n"
                    "    }\n"
                    "}\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
