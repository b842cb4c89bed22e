import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One node card: its shown name, its type (or the group's name), and its latency.
AbstractButton {
    id: card

    property string name
    property string type
    property string now
    property int delay
    property bool isTesting
    readonly property bool selected: GlobalProvider.selectedNodeName === name
    readonly property string title: Format.nodeTitle(name, type, now, L10n.autoSelect)
    readonly property bool isGroup: Format.nodeTitleMuted(name)

    objectName: "node:" + name
    hoverEnabled: true
    text: title
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: Format.nodeDetail(name, type, now, L10n.autoSelect)
    Accessible.selected: selected
    Accessible.onPressAction: clicked()
    onClicked: NodesBackend.tapNode(name)

    background: Rectangle {
        radius: 12
        border.width: 1
        border.color: card.selected ? Colors.primary : Colors.outlineVariant
        color: card.selected ? Colors.secondaryContainer
                             : Qt.rgba(Colors.surfaceContainerHighest.r, Colors.surfaceContainerHighest.g,
                                       Colors.surfaceContainerHighest.b, card.hovered ? 0.6 : 0.3)
    }

    contentItem: ColumnLayout {
        spacing: 4

        EmojiText {
            source: card.title
            color: card.isGroup ? Colors.grey : Colors.onSurfaceVariant
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 8

            Label {
                text: Format.nodeDetail(card.name, card.type, card.now, L10n.autoSelect)
                textFormat: Text.PlainText
                color: card.isGroup ? Colors.onSurface : Colors.grey
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            DelayBox {
                name: card.name
                delay: card.delay
                isTesting: card.isTesting
            }
        }
    }
}
