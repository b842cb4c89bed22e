pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// The profile cards, columns by width class; cards 120 high with 10 between, 15 free
// around and 80 below the last row so the shop button hides none.
GridView {
    id: grid

    readonly property int columns: Format.breakPoint(width, 1, 2, 2, 3, 4)
    // How far the grid is scrolled from its top, free space included.
    readonly property real scrollOffset: contentY - originY + topMargin

    signal deleteRequested(string profileId, string name, string payment)

    // Scrolls so that the row of the profile at `index` is on top, as far as the grid
    // can scroll.
    function revealIndex(index: int) {
        forceLayout();
        const wanted = Math.floor(index / columns) * cellHeight;
        const most = Math.max(0, contentHeight + topMargin + bottomMargin - height);
        scroll.to = originY - topMargin + Math.min(wanted, most);
        scroll.restart();
    }

    objectName: "profileGrid"
    clip: true
    leftMargin: 15
    rightMargin: 5
    topMargin: 15
    bottomMargin: 70
    cellWidth: Math.max(1, (width - leftMargin - rightMargin) / columns)
    cellHeight: 130
    boundsBehavior: Flickable.StopAtBounds
    model: ProfilesBackend.profiles
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List

    NumberAnimation {
        id: scroll
        target: grid
        property: "contentY"
        duration: 200
        easing.type: Easing.InOutQuad
    }

    delegate: Item {
        id: cell

        required property string profileId
        required property string name
        required property bool isLoading
        required property bool isUsing
        required property bool isPaid
        required property string payment
        required property string cardLeft
        required property string cardRight
        required property bool cardRightIsError
        required property bool showUsage
        required property string usageText
        required property real remainingShare
        required property string percentText

        width: grid.cellWidth
        height: grid.cellHeight

        ProfileCard {
            anchors.fill: parent
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            profileId: cell.profileId
            name: cell.name
            isLoading: cell.isLoading
            isUsing: cell.isUsing
            isPaid: cell.isPaid
            payment: cell.payment
            cardLeft: cell.cardLeft
            cardRight: cell.cardRight
            cardRightIsError: cell.cardRightIsError
            showUsage: cell.showUsage
            usageText: cell.usageText
            remainingShare: cell.remainingShare
            percentText: cell.percentText
            onDeleteRequested: grid.deleteRequested(cell.profileId, cell.name, cell.payment)
        }
    }
}
