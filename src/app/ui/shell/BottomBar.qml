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
    // Set when the bar first shows: its destinations are made then, and kept. A wide
    // window never shows the bar, and making them with it would only delay its first
    // frame.
    property bool shown: false

    objectName: "bottomBar"
    height: fullHeight * motion.barSize
    visible: height > 0
    clip: true
    Component.onCompleted: shown = visible
    onVisibleChanged: if (visible) {
        shown = true;
        row.forceActiveFocus();
    }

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
                model: bar.shown ? Format.destinations(bar.coreRunning) : []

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
