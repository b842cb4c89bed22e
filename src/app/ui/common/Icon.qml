import QtQuick

// A symbol of the Material Icons font, named by its ligature. Decorative: the control
// around it carries the accessible name.
Text {
    property string name
    property int size: 24

    text: name
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
