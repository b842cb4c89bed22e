pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A drop-down a screen reader can use: its accessible press opens the list (Qt 6.4
// delivers that press only as the attached signal), and each item is an entry
// (a list item) named by its text that a press chooses, as a click does.
ComboBox {
    id: box

    Accessible.onPressAction: popup.visible ? popup.close() : popup.open()

    delegate: ItemDelegate {
        id: entry

        required property var modelData
        required property int index

        width: ListView.view ? ListView.view.width : implicitWidth
        text: box.textRole ? modelData[box.textRole] : modelData
        highlighted: box.highlightedIndex === index
        Accessible.name: text
        Accessible.onPressAction: clicked()

        contentItem: Label {
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
