import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// One of the title strip's window buttons; icon-only, so named by its hover tip.
AbstractButton {
    id: button

    property string symbol
    property string tip
    property color hoverColor: Colors.surfaceContainerHighest

    implicitWidth: 46
    implicitHeight: 38
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.onPressAction: clicked()
    ToolTip.visible: hovered
    ToolTip.text: tip
    ToolTip.delay: 600

    background: Rectangle {
        color: button.hovered ? button.hoverColor : "transparent"
    }
    contentItem: Icon {
        name: button.symbol
        size: 18
        color: Colors.onSurface
    }
}
