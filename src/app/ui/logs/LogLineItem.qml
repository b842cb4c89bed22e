import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One log line: time, level and text. A press selects it (control toggles, shift
// extends); a screen reader sees a list item named by the line's text.
Rectangle {
    id: item

    required property int index
    required property string time
    required property int level
    required property string levelName
    required property string category
    required property string text
    required property bool selected

    readonly property color levelColour: level >= 3 ? Colors.error
                                         : level === 2 ? Colors.tertiary
                                         : level === 0 ? Colors.outline
                                         : Colors.primary

    implicitHeight: row.implicitHeight + 6
    color: selected ? Colors.secondaryContainer : mouse.containsMouse ? Colors.surfaceContainerHigh : Colors.surface
    Accessible.role: Accessible.ListItem
    Accessible.name: text
    Accessible.description: levelName + " " + time
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: LogsBackend.view.press(index, 0)

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Label {
            text: item.time
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 12
            color: Colors.onSurfaceVariant
            Layout.alignment: Qt.AlignTop
            Accessible.ignored: true
        }
        Label {
            text: item.levelName
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 12
            font.bold: true
            color: item.levelColour
            Layout.preferredWidth: 48
            Layout.alignment: Qt.AlignTop
            Accessible.ignored: true
        }
        // Core and program text is shown as it came, never as markup.
        Label {
            text: item.category.length > 0 ? item.category + ": " + item.text : item.text
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 12
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 6
            elide: Text.ElideRight
            color: item.selected ? Colors.onSecondaryContainer : Colors.onSurface
            Layout.fillWidth: true
            Accessible.ignored: true
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: event => LogsBackend.view.press(item.index, event.modifiers)
    }
}
