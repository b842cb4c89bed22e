import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One plan: its two description lines on the left, its price on the right. The texts
// come from the price list and are shown as plain text. A radio button underneath, so
// a screen reader hears which plan is chosen.
RadioButton {
    id: card

    property string planId
    property string data1
    property string data2
    property string price
    property bool selected

    function joined(a: string, b: string): string {
        return a.length > 0 && b.length > 0 ? a + ", " + b : a + b;
    }

    // The page owns the selection: a press asks for it, the binding shows it.
    checked: selected
    autoExclusive: false
    onToggled: checked = Qt.binding(() => card.selected)

    hoverEnabled: true
    padding: 16
    spacing: 16
    text: joined(joined(data1, data2), price)
    Accessible.name: text
    Accessible.onPressAction: clicked()

    indicator: null
    background: Item {
        ShopShadow {
            anchors.fill: parent
            radius: 12
            elevation: card.selected ? 4 : 2
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: card.selected ? Colors.secondaryContainer : Colors.surface
            border.width: 1
            border.color: card.selected ? Colors.primary : Colors.outlineVariant

            // The pointer's hover and press, over the card's own colour.
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Colors.onSurface
                opacity: card.pressed ? 0.1 : card.hovered ? 0.04 : 0
            }
        }
    }

    contentItem: RowLayout {
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Label {
                Layout.fillWidth: true
                text: card.data1
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.bold: true
                color: Colors.onSurface
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: card.data2
                textFormat: Text.PlainText
                color: Colors.grey
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Label {
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            text: card.price
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.bold: true
            color: Colors.onSurface
            horizontalAlignment: Text.AlignRight
        }
    }
}
