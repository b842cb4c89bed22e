pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The side rail of the wider layouts: symbols only, or labels and the theme switch
// when extended. It grows and slides in on the second half of the layout progress.
Item {
    id: rail

    property real progress: 0
    property bool extended: false
    readonly property real fullWidth: extended ? 250 : 80
    readonly property var motion: Format.navMotion(progress)
    // Changes only when the core starts or stops: the destinations are made again then,
    // not at each step of a connect.
    readonly property bool coreRunning: GlobalProvider.coreStatus === Ardo.CoreStatus.running

    objectName: "navRail"
    width: fullWidth * motion.railSize
    visible: width > 0
    clip: true

    Rectangle {
        id: body
        width: rail.fullWidth
        height: parent.height
        x: -rail.fullWidth * (1 - rail.motion.railSlide)
        color: Colors.surface

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight
            // Short windows scroll the rail rather than clip the theme block.
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: column
                width: parent.width
                spacing: 6

                Item {
                    implicitHeight: 8
                }
                Repeater {
                    model: Format.destinations(rail.coreRunning)

                    Destination {
                        required property int modelData
                        screen: modelData
                        showLabel: rail.extended
                        Layout.fillWidth: rail.extended
                        Layout.preferredWidth: rail.extended ? -1 : 56
                        Layout.preferredHeight: rail.extended ? 48 : 40
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.alignment: Qt.AlignHCenter
                    }
                }
                Item {
                    Layout.fillHeight: true
                    implicitHeight: 24
                }
                // The extended rail's theme switch or the narrow rail's brightness
                // button: only the one shown is made.
                Loader {
                    objectName: "railThemeControl"
                    source: rail.extended ? "ThemeSwitchBlock.qml" : "BrightnessButton.qml"
                    Layout.fillWidth: rail.extended
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: rail.extended ? 0 : 12
                }
            }
        }
    }
}
