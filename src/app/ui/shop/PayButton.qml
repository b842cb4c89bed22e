import QtQuick
import QtQuick.Controls
import ArdoVPN.App

// "Pay": a raised button in the primary colour with a card symbol.
Button {
    id: button

    hoverEnabled: true
    leftPadding: 20
    rightPadding: 20
    topPadding: 14
    bottomPadding: 14
    text: L10n.pay
    Accessible.name: L10n.pay
    Accessible.onPressAction: clicked()

    background: Item {
        implicitWidth: 64

        ShopShadow {
            anchors.fill: parent
            radius: 8
            elevation: button.pressed ? 6 : 2
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: button.pressed ? Qt.darker(Colors.primary, 1.15)
                                  : button.hovered ? Qt.darker(Colors.primary, 1.07) : Colors.primary
        }
    }
    contentItem: Row {
        spacing: 8

        Icon {
            name: "payment"
            size: 20
            color: Colors.surface
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: 18
            color: Colors.surface
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
