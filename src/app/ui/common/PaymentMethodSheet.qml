import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// The payment-method selector: a bottom sheet with the title, the plan's name in
// brackets and one option per method, none chosen at first. Choosing answers with the
// method's name; closing the sheet otherwise dismisses the question.
Drawer {
    id: sheet

    required property PendingQuestion question

    objectName: "paymentSheet"
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 400
    onClosed: question.dismiss()
    // Made by the question's first asking, after its change was announced.
    Component.onCompleted: if (question.active)
        open()

    // Follows the question through open() and close(): a Drawer whose visible is bound
    // reports a binding loop while it slides. Each question starts with nothing chosen.
    Connections {
        target: sheet.question
        function onChanged() {
            if (sheet.question.active) {
                choices.checkedButton = null;
                sheet.open();
            }
            else
                sheet.close();
        }
    }

    ButtonGroup {
        id: choices
        onClicked: button => sheet.question.answer(button.text)
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        spacing: 4

        Label {
            objectName: "paymentTitle"
            Layout.topMargin: 16
            text: sheet.question.title
            textFormat: Text.PlainText
            font.pointSize: 18
            font.bold: true
        }
        Label {
            objectName: "paymentPlan"
            Layout.fillWidth: true
            text: sheet.question.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Repeater {
            model: sheet.question.options
            onItemAdded: (index, item) => choices.addButton(item)

            RadioButton {
                required property string modelData
                required property int index

                objectName: "paymentOption" + index
                text: modelData
            }
        }
        Item {
            implicitHeight: 16
        }
    }
}
