import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ArdoVPN.App

// A page's title bar: the title and, on the trailing side, the page's actions.
ToolBar {
    id: header

    property string title
    default property alias actions: actionRow.data

    Material.background: Colors.surface
    Material.elevation: 0

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8

        Label {
            text: header.title
            textFormat: Text.PlainText
            font.pixelSize: 22
            color: Colors.onSurface
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: header.title
        }
        Row {
            id: actionRow
            spacing: 4
        }
    }
}
