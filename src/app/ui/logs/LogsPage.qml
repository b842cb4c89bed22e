pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The core's and the program's logs, a sub-page of Settings: a source, a level and a
// search narrow the lines; pressed lines are selected and copied together.
Page {
    id: page

    function reveal() {
        lines.follow = LogsBackend.revealRow < 0;
        if (LogsBackend.revealRow >= 0)
            lines.positionViewAtIndex(LogsBackend.revealRow, ListView.Center);
        else
            lines.positionViewAtEnd();
    }
    function copy() {
        if (LogsBackend.copySelected())
            NoticeService.show(L10n.linesCopied);
    }

    objectName: "logsPage"
    // A screen reader names the page by its title.
    title: L10n.logs
    background: Rectangle {
        color: Colors.surface
    }
    header: PageHeader {
        title: L10n.logs
        showBack: true
        onBackClicked: LogsBackend.open = false

        LogsAction {
            objectName: "logsSelectAll"
            symbol: "select_all"
            label: L10n.selectAll
            onClicked: LogsBackend.view.selectAll()
        }
        LogsAction {
            objectName: "logsCopy"
            symbol: "content_copy"
            label: L10n.copyLines
            enabled: LogsBackend.view.lines.selectedCount > 0
            onClicked: page.copy()
        }
        LogsAction {
            objectName: "logsOpenFolder"
            symbol: "folder_open"
            label: L10n.openLogFolder
            onClicked: LogsBackend.openFolder()
        }
    }

    Shortcut {
        sequence: "Ctrl+A"
        onActivated: LogsBackend.view.selectAll()
    }
    Shortcut {
        sequence: "Ctrl+C"
        onActivated: page.copy()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12

            Item {
                implicitWidth: sources.width
                implicitHeight: sources.height
                Accessible.role: Accessible.Grouping
                Accessible.name: L10n.logSource

                // A pill behind the segments (the fills draw over it).
                Rectangle {
                    anchors.fill: sources
                    radius: height / 2
                    color: Colors.surfaceContainer
                }
                Row {
                    id: sources

                    SegmentButton {
                        objectName: "logSource0"
                        symbol: "dns"
                        label: L10n.logSourceCore
                        checked: LogsBackend.source === LogsBackend.Core
                        first: true
                        onClicked: LogsBackend.source = LogsBackend.Core
                    }
                    SegmentButton {
                        objectName: "logSource1"
                        symbol: "desktop_windows"
                        label: L10n.logSourceProgram
                        checked: LogsBackend.source === LogsBackend.Program
                        last: true
                        onClicked: LogsBackend.source = LogsBackend.Program
                    }
                }
            }
            ChoiceBox {
                id: levelBox
                objectName: "logLevel"
                implicitWidth: 150
                model: [L10n.levelDebug, L10n.levelInfo, L10n.levelWarning, L10n.levelError]
                currentIndex: LogsBackend.view.minLevel
                Accessible.name: L10n.logLevel
                onActivated: index => {
                    LogsBackend.view.minLevel = index;
                    // The choice replaced the binding; it follows the filter again.
                    currentIndex = Qt.binding(() => LogsBackend.view.minLevel);
                }
            }
            TextField {
                objectName: "logSearch"
                implicitWidth: 260
                placeholderText: L10n.search
                text: LogsBackend.view.search
                selectByMouse: true
                Accessible.role: Accessible.EditableText
                Accessible.name: L10n.search
                onTextEdited: LogsBackend.view.search = text
            }
        }

        ListView {
            id: lines

            // At the end the view keeps up with new lines; scrolled up, it stays put.
            property bool follow: true
            // The first reveal waits for the list's size: before it, "centre" means nothing.
            property bool sized: false

            objectName: "logLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: LogsBackend.view
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: L10n.logs
            delegate: LogLineItem {
                width: lines.width
            }
            onHeightChanged: {
                if (!sized && height > 0) {
                    sized = true;
                    page.reveal();
                }
            }
            onMovementEnded: follow = lines.atYEnd
            onCountChanged: {
                if (follow)
                    lines.positionViewAtEnd();
            }
        }
    }

    EmptyPanel {
        anchors.centerIn: parent
        visible: LogsBackend.view.count === 0
        symbol: "notes"
        title: L10n.noLogLines
    }

    Connections {
        target: LogsBackend
        function onRevealRequested() {
            page.reveal();
        }
    }
}
