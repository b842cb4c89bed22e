import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The connect control: a spinner and "Loading" while busy, the elapsed time with a
// pause symbol while running, a play symbol and "Start" otherwise. A change of status
// swaps it with a short scale animation.
AbstractButton {
    id: button

    readonly property int status: GlobalProvider.coreStatus
    // Busy too until the stored profiles are in: a press before would find none.
    readonly property bool busy: !GlobalProvider.preferenceLoaded || GlobalProvider.isLoadingProfile
                                 || status === Ardo.CoreStatus.loading
    readonly property bool running: status === Ardo.CoreStatus.running
    readonly property string label: busy ? L10n.loading : running ? Format.formatTime(GlobalProvider.elapsedSeconds)
                                                                   : L10n.start

    objectName: "connectButton"
    implicitWidth: Math.max(120, implicitContentWidth + 40)
    implicitHeight: 56
    hoverEnabled: true
    text: label
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: DashboardBackend.pressConnect()
    onClicked: DashboardBackend.pressConnect()

    onStatusChanged: {
        swap.duration = running ? 100 : 0;
        swap.restart();
    }

    NumberAnimation {
        id: swap
        target: button
        property: "scale"
        from: 0
        to: 1
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: 16
        color: button.hovered ? Qt.darker(Colors.primaryContainer, 1.05) : Colors.primaryContainer
    }

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        RowLayout {
            anchors.centerIn: parent
            spacing: 10

            BusyIndicator {
                visible: button.busy
                running: visible
                implicitWidth: 20
                implicitHeight: 20
                padding: 0
                Accessible.ignored: true
            }
            Icon {
                visible: !button.busy
                name: button.running ? "pause" : "play_arrow"
                color: Colors.onPrimaryContainer
            }
            Label {
                text: button.label
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Colors.onPrimaryContainer
            }
        }
    }
}
