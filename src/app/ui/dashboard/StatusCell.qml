import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One counter: symbol and label over the value; "-" unless the core runs. The cell
// takes its share of the row and centres its content in it.
Item {
    id: cell

    property string symbol
    property string label
    property double value
    property bool isBytes
    readonly property string valueText: GlobalProvider.coreStatus !== Ardo.CoreStatus.running ? "-"
                                        : isBytes ? Format.formatBytes(value) : String(value)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + valueText

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 4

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
}
