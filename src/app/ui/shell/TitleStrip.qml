import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The 38-pixel strip over the frameless window: a drag area, the window buttons and
// the logo text.
Rectangle {
    implicitHeight: 38
    color: Colors.surface

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            MouseArea {
                anchors.fill: parent
                onPressed: WindowController.startMove()
                onDoubleClicked: WindowController.toggleMaximized()
            }
        }
        WindowButton {
            objectName: "minimizeButton"
            symbol: "remove"
            tip: L10n.windowMinimize
            onClicked: WindowController.minimize()
        }
        WindowButton {
            objectName: "maximizeButton"
            symbol: WindowController.maximized ? "filter_none" : "crop_square"
            tip: WindowController.maximized ? L10n.windowRestore : L10n.windowMaximize
            onClicked: WindowController.toggleMaximized()
        }
        WindowButton {
            objectName: "closeButton"
            symbol: "close"
            tip: L10n.windowClose
            hoverColor: Colors.error
            onClicked: WindowController.closeWindow()
        }
        Label {
            text: L10n.appTitle
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 20
            color: Colors.primary
            Layout.leftMargin: 12
            Layout.rightMargin: 16
            Accessible.role: Accessible.StaticText
        }
    }
}
