import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The question asked before the tunnel profile is installed. Its options are the
// privacy-policy link, Cancel (false) and Agree (true); closing it otherwise dismisses.
Dialog {
    id: dialog

    required property PendingQuestion question

    objectName: "consentDialog"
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
            objectName: "consentPrivacy"
            flat: true
            text: dialog.question.options[0] ?? ""
            Accessible.name: text
            Accessible.onPressAction: clicked()
            font.underline: true
            Layout.leftMargin: 8
            onClicked: GlobalProvider.userAPI.openPrivacyPage()
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "consentCancel"
            flat: true
            text: dialog.question.options[1] ?? ""
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.question.answer(false)
        }
        Button {
            objectName: "consentAgree"
            highlighted: true
            text: dialog.question.options[2] ?? ""
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Layout.rightMargin: 8
            onClicked: dialog.question.answer(true)
        }
    }
}
