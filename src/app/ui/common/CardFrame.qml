import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The dashboard's card frame: a title with its symbol above a 450-pixel bordered card.
FocusScope {
    id: frame

    property string title
    property string symbol
    default property alias content: body.data

    implicitWidth: 450
    implicitHeight: heading.implicitHeight + 8 + card.height

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Row {
            id: heading
            Layout.alignment: Qt.AlignHCenter
            spacing: 5

            Label {
                text: frame.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Colors.onSurface
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
            }
            Icon {
                name: frame.symbol
                size: 17
                color: Colors.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Rectangle {
            id: card
            Layout.alignment: Qt.AlignHCenter
            width: 450
            height: body.childrenRect.height + 32
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Colors.outlineVariant
            activeFocusOnTab: true
            // Reached by Tab, so a screen reader announces it by the card's title.
            Accessible.role: Accessible.Grouping
            Accessible.name: frame.title

            Item {
                id: body
                anchors.fill: parent
                anchors.margins: 16
            }
            MouseArea {
                anchors.fill: parent
                z: -1
                onPressed: card.forceActiveFocus()
            }
        }
    }
}
