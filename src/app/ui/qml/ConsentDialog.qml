import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The question asked before the tunnel profile is installed. Its options are the
// privacy-policy link, Cancel (false) and Agree (true); closing it otherwise dismisses.
Dialog {
    id: dialog

    required property PendingQuestion question

    modal: true
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    visible: question.active
    title: question.title
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onRejected: question.dismiss()

    contentItem: Label {
        text: dialog.question.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8

        Button {
            flat: true
            text: dialog.question.options[0] ?? ""
            font.underline: true
            Layout.leftMargin: 8
            onClicked: GlobalProvider.userAPI.openPrivacyPage()
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            flat: true
            text: dialog.question.options[1] ?? ""
            onClicked: dialog.question.answer(false)
        }
        Button {
            highlighted: true
            text: dialog.question.options[2] ?? ""
            Layout.rightMargin: 8
            onClicked: dialog.question.answer(true)
        }
    }
}
