import QtQuick
import ArdoVPN.App

// The frameless window's edges and corners: a press hands the drag to the window
// manager, which resizes as it does for a decorated window. Laid over everything, so
// the band is thin; gone while maximised, when there is nothing to drag.
Item {
    id: edges

    // The band along each side, and the square at each corner that resizes both ways.
    readonly property int band: 6
    readonly property int corner: 12

    visible: !WindowController.maximized

    component Grip: MouseArea {
        required property int sides

        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        onPressed: WindowController.startResize(sides)
    }

    Grip {
        objectName: "resizeLeft"
        sides: Qt.LeftEdge
        cursorShape: Qt.SizeHorCursor
        x: 0
        y: edges.corner
        width: edges.band
        height: edges.height - 2 * edges.corner
    }
    Grip {
        objectName: "resizeRight"
        sides: Qt.RightEdge
        cursorShape: Qt.SizeHorCursor
        x: edges.width - edges.band
        y: edges.corner
        width: edges.band
        height: edges.height - 2 * edges.corner
    }
    Grip {
        objectName: "resizeTop"
        sides: Qt.TopEdge
        cursorShape: Qt.SizeVerCursor
        x: edges.corner
        y: 0
        width: edges.width - 2 * edges.corner
        height: edges.band
    }
    Grip {
        objectName: "resizeBottom"
        sides: Qt.BottomEdge
        cursorShape: Qt.SizeVerCursor
        x: edges.corner
        y: edges.height - edges.band
        width: edges.width - 2 * edges.corner
        height: edges.band
    }
    Grip {
        objectName: "resizeTopLeft"
        sides: Qt.TopEdge | Qt.LeftEdge
        cursorShape: Qt.SizeFDiagCursor
        width: edges.corner
        height: edges.corner
    }
    Grip {
        objectName: "resizeTopRight"
        sides: Qt.TopEdge | Qt.RightEdge
        cursorShape: Qt.SizeBDiagCursor
        x: edges.width - edges.corner
        width: edges.corner
        height: edges.corner
    }
    Grip {
        objectName: "resizeBottomLeft"
        sides: Qt.BottomEdge | Qt.LeftEdge
        cursorShape: Qt.SizeBDiagCursor
        y: edges.height - edges.corner
        width: edges.corner
        height: edges.corner
    }
    Grip {
        objectName: "resizeBottomRight"
        sides: Qt.BottomEdge | Qt.RightEdge
        cursorShape: Qt.SizeFDiagCursor
        x: edges.width - edges.corner
        y: edges.height - edges.corner
        width: edges.corner
        height: edges.corner
    }
}
