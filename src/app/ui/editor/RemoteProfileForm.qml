import QtQuick
import QtQuick.Layouts
import ArdoVPN.App

// The subscription form: the address alone when adding; name, address and refresh
// interval when editing. A cover with a spinner lies over it while a save downloads.
Item {
    id: form

    implicitHeight: fields.implicitHeight + 48

    ColumnLayout {
        id: fields

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 20

        FormField {
            objectName: "nameField"
            visible: !ProfileEditor.adding
            Layout.fillWidth: true
            label: L10n.nameLabel
            value: ProfileEditor.name
            filter: text => ProfileEditor.filterName(text)
            onEdited: text => ProfileEditor.name = text
        }
        FormField {
            id: address

            objectName: "addressField"
            Layout.fillWidth: true
            label: L10n.urlLabel
            value: ProfileEditor.address
            filter: text => ProfileEditor.filterAddress(text)
            inputHints: Qt.ImhUrlCharactersOnly
            onEdited: text => ProfileEditor.address = text
        }
        FormField {
            objectName: "intervalField"
            visible: !ProfileEditor.adding
            Layout.fillWidth: true
            label: L10n.updateIntervalLabel + " (" + L10n.hours + ")"
            value: ProfileEditor.interval
            filter: text => ProfileEditor.filterInterval(text)
            inputHints: Qt.ImhDigitsOnly
            onEdited: text => ProfileEditor.interval = text
        }
    }

    // The address takes the keyboard once the page is on screen.
    Connections {
        id: firstFrame

        target: form.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false;
            address.input.forceActiveFocus();
        }
    }
}
