pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import ArdoVPN.App

// The bottom navigation bar of narrow windows. It leaves during the first half of
// the layout progress: it shrinks and slides down.
Item {
    id: bar

    property real progress: 0
    readonly property real fullHeight: 80
    readonly property var motion: Format.navMotion(progress)
    // Changes only when the core starts or stops: the destinations are made again then,
    // not at each step of a connect.
    readonly property bool coreRunning: GlobalProvider.coreStatus === Ardo.CoreStatus.running

    objectName: "bottomBar"
    height: fullHeight * motion.barSize
    visible: height > 0
    clip: true
    onVisibleChanged: if (visible)
        row.forceActiveFocus()

    Rectangle {
        width: parent.width
        height: bar.fullHeight
        y: bar.fullHeight * (1 - bar.motion.barSlide)
        color: Colors.surfaceContainer

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 8
            spacing: 4
            focus: true

            Repeater {
                model: Format.destinations(bar.coreRunning)

                Destination {
                    required property int modelData
                    screen: modelData
                    vertical: true
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }
}
