import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One profile: its name and operations, its expiry or payment and age, and for a paid
// plan in force its traffic. A tap chooses it (the store decides when a tap counts).
AbstractButton {
    id: card

    property string profileId
    property string name
    property bool isLoading
    property bool isUsing
    property bool isPaid
    property string payment
    property string cardLeft
    property string cardRight
    property bool cardRightIsError
    property bool showUsage
    property string usageText
    property real remainingShare
    property string percentText

    // Under the card's cover or the grid's: its own buttons take nothing either (a
    // screen reader's press does not pass through the cover).
    readonly property bool covered: isLoading || GlobalProvider.isLoadingProfile

    signal deleteRequested

    objectName: "profile:" + profileId
    hoverEnabled: true
    padding: 0
    text: name
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: cardLeft + ", " + cardRight + (showUsage ? ", " + usageText + " " + percentText : "")
    Accessible.selected: isUsing
    Accessible.onPressAction: clicked()
    onClicked: ProfilesBackend.tapProfile(profileId)

    background: Rectangle {
        radius: 12
        border.width: 1
        border.color: card.isUsing ? Colors.primary : Colors.outline
        color: card.isUsing ? Colors.secondaryContainer : Colors.surfaceContainer
    }

    // The rows are the card's own children: the menu is placed at one of them.
    Item {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            anchors.topMargin: 10
            anchors.bottomMargin: 12
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 0

                Label {
                    objectName: "cardName"
                    text: card.name
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 16
                    color: Colors.onSurface
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    clip: true
                    Layout.fillWidth: true
                    Accessible.ignored: true
                }
                CardSymbol {
                    objectName: "deleteButton"
                    enabled: !card.covered
                    visible: !card.isPaid
                    symbol: "delete"
                    tip: L10n.delete
                    onClicked: card.deleteRequested()
                }
                CardSymbol {
                    objectName: "recheckButton"
                    enabled: !card.covered
                    visible: !card.isPaid
                    symbol: "refresh"
                    tip: L10n.recheckOrder
                    onClicked: ProfilesBackend.recheckOrder(card.profileId)
                }
                CardSymbol {
                    id: moreButton
                    objectName: "moreButton"
                    enabled: !card.covered
                    visible: card.isPaid
                    symbol: "more_vert"
                    tip: L10n.moreOperation
                    onClicked: menu.popup(moreButton, 0, moreButton.height)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.rightMargin: 8
                spacing: 8

                Label {
                    objectName: "cardLeft"
                    text: card.cardLeft
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Colors.onSurfaceVariant
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.ignored: true
                }
                Label {
                    objectName: "cardRight"
                    text: card.cardRight
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: card.cardRightIsError ? Colors.error : Colors.secondary
                    Accessible.ignored: true
                }
            }
            RowLayout {
                objectName: "usageRow"
                visible: card.showUsage
                Layout.fillWidth: true
                Layout.rightMargin: 8
                spacing: 0

                Label {
                    objectName: "usageText"
                    text: card.usageText + " "
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Colors.onSurfaceVariant
                    Accessible.ignored: true
                }
                UsageBar {
                    objectName: "usageBar"
                    value: card.remainingShare
                    active: card.isUsing
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Label {
                    objectName: "percentText"
                    text: " " + card.percentText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Colors.onSurfaceVariant
                    Accessible.ignored: true
                }
            }
            Item {
                Layout.fillHeight: true
            }
        }
        // Over the card while its profile loads.
        BusyCover {
            objectName: "cardCover"
            anchors.fill: parent
            visible: card.isLoading
            radius: 12
        }
    }

    ProfileMenu {
        id: menu
        profileId: card.profileId
        onDeleteRequested: card.deleteRequested()
    }
}
