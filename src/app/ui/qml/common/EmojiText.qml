import QtQuick
import QtQuick.Controls

// Placeholder until the emoji runs land: one line, cut with an ellipsis.
Label {
    property string source

    text: source
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    Accessible.name: source
}
