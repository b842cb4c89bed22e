import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One counter: symbol and label over the value; "-" unless the core runs.
ColumnLayout {
    id: cell

    property string symbol
    property string label
    property double value
    property bool isBytes
    readonly property string valueText: GlobalProvider.coreStatus !== 2 ? "-"
                                        : isBytes ? Format.formatBytes(value) : String(value)

    spacing: 4
    Layout.fillWidth: true
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + valueText

    Row {
        spacing: 2
        Layout.alignment: Qt.AlignHCenter

        Icon {
            name: cell.symbol
            size: 16
            color: Colors.onSurfaceVariant
        }
        Label {
            text: cell.label
            textFormat: Text.PlainText
            color: Colors.onSurfaceVariant
            Accessible.ignored: true
        }
    }
    Label {
        text: cell.valueText
        textFormat: Text.PlainText
        font.weight: Font.Medium
        Layout.alignment: Qt.AlignHCenter
        Accessible.ignored: true
    }
}
