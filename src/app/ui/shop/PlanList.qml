pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One tab's plans: the scrolling cards, then the Pay button below them.
Item {
    id: list

    required property int tabIndex
    // The tab's plan objects: {id, name, data1, data2, price}.
    property var items: []
    property string selectedPlanId

    signal planChosen(string planId)
    signal payPressed

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 20

        ListView {
            id: cards
            objectName: "planCards"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Room for the cards' shadows inside the clipped area.
            Layout.margins: -6
            leftMargin: 6
            rightMargin: 6
            topMargin: 6
            bottomMargin: 6
            clip: true
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            model: list.items
            ScrollBar.vertical: ScrollBar {}

            delegate: PlanCard {
                required property var modelData
                required property int index

                objectName: "planCard" + list.tabIndex + "_" + index
                width: cards.width - cards.leftMargin - cards.rightMargin
                planId: modelData.id ?? ""
                data1: modelData.data1 ?? ""
                data2: modelData.data2 ?? ""
                price: modelData.price ?? ""
                selected: planId === list.selectedPlanId
                onClicked: list.planChosen(planId)
            }
        }
        PayButton {
            objectName: "payButton" + list.tabIndex
            Layout.alignment: Qt.AlignHCenter
            onClicked: list.payPressed()
        }
    }
}
