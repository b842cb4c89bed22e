import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// A settings row: a symbol (or a spinner while busy), the title, and a trailing
// control.
ItemDelegate {
    id: row

    property string symbol
    property string title
    property bool busy: false
    default property alias trailing: trailingRow.data

    text: title
    Layout.fillWidth: true
    implicitHeight: 56
    // The trailing control sits beside the content rather than inside it: the content
    // item is deferred, and an id inside it would defeat that.
    rightPadding: 16 + (trailingRow.width > 0 ? trailingRow.width + 16 : 0)
    Accessible.name: title

    RowLayout {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }

    contentItem: RowLayout {
        spacing: 16

        Item {
            implicitWidth: 24
            implicitHeight: 24

            Icon {
                anchors.centerIn: parent
                visible: !row.busy
                name: row.symbol
                color: Colors.onSurfaceVariant
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: row.busy
                running: visible
                implicitWidth: 21
                implicitHeight: 21
                padding: 0
                Accessible.ignored: true
            }
        }
        Label {
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.ignored: true
        }
    }
}
