import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The centred panel of a page with nothing to list.
Column {
    property string symbol
    property string title
    property string text

    spacing: 8

    Icon {
        name: parent.symbol
        size: 80
        color: Colors.grey300
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Label {
        text: parent.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 24
        color: Colors.grey600
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Label {
        text: parent.text
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: Colors.grey
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
