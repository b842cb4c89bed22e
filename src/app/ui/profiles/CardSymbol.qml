import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// A symbol button on a profile card, named for screen readers by its hover tip.
ToolButton {
    id: button

    property string symbol
    property string tip

    implicitWidth: 36
    implicitHeight: 36
    padding: 0
    Accessible.name: tip
    Accessible.role: Accessible.Button
    Accessible.onPressAction: clicked()
    ToolTip.visible: hovered
    ToolTip.text: tip
    contentItem: Icon {
        name: button.symbol
        size: 20
        color: Colors.onSurfaceVariant
    }
}
