pragma ComponentBehavior: Bound
import QtQuick
import ArdoVPN.App

// A soft shadow under a rounded shape, in the theme's shadow colour: a few widening
// translucent layers shifted down, deeper for a higher elevation. It sits behind the
// shape and fills it.
Item {
    id: shadow

    property real radius
    property int elevation: 2

    Repeater {
        model: 4

        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * shadow.elevation / 4

            x: -spread
            y: -spread + shadow.elevation / 2
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: Qt.rgba(Colors.shadow.r, Colors.shadow.g, Colors.shadow.b, 0.09 - index * 0.02)
        }
    }
}
