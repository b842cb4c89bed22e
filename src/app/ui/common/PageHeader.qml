import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ArdoVPN.App

// A page's title bar: an optional back arrow, the title and, on the trailing side,
// the page's actions.
ToolBar {
    id: header

    property string title
    property bool showBack: false
    default property alias actions: actionRow.data

    signal backClicked

    Material.background: Colors.surface
    Material.elevation: 0

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8

        ToolButton {
            objectName: "backButton"
            visible: header.showBack
            Layout.leftMargin: -8
            Accessible.name: L10n.back
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            ToolTip.visible: hovered
            ToolTip.text: L10n.back
            onClicked: header.backClicked()
            contentItem: Icon {
                name: "arrow_back"
                color: Colors.onSurface
            }
        }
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
