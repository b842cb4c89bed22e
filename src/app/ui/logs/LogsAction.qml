import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// An action in the Logs page's header: a symbol with its name as tooltip and as what
// a screen reader is told.
ToolButton {
    id: action

    property string symbol
    property string label

    Accessible.name: label
    Accessible.role: Accessible.Button
    Accessible.onPressAction: clicked()
    ToolTip.visible: hovered
    ToolTip.text: label
    contentItem: Icon {
        name: action.symbol
        color: action.enabled ? Colors.onSurfaceVariant : Colors.outlineVariant
    }
}
