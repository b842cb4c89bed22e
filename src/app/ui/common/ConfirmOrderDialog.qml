import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// Asked after the payment page was opened. Its options are the cancel label (answer 0)
// and the refresh label (answer 1); closing it otherwise dismisses the question.
Dialog {
    id: dialog

    required property PendingQuestion question

    objectName: "confirmOrder"
    modal: true
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    title: question.title
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: question.active
    onRejected: question.dismiss()

    contentItem: Label {
        text: dialog.question.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "confirmCancel"
            flat: true
            text: dialog.question.options[0] ?? ""
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: dialog.question.answer(0)
        }
        Button {
            objectName: "confirmRefresh"
            highlighted: true
            text: dialog.question.options[1] ?? ""
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.bottomMargin: 8
            onClicked: dialog.question.answer(1)
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
