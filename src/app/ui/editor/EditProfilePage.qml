import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ArdoVPN.App

// The profile editor, pushed over the shell while ProfileEditor is open. The back
// control leaves without saving; Save downloads when needed and closes the page.
Page {
    id: page

    objectName: "editProfilePage"
    title: ProfileEditor.adding ? L10n.addConfig : L10n.editConfig
    background: Rectangle {
        color: Colors.surface
    }
    header: ColumnLayout {
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: page.title
            showBack: true
            onBackClicked: ProfileEditor.close()
        }
        // Subscriptions are the only kind with a form, so the strip has one tab.
        TabBar {
            objectName: "editorTabs"
            visible: ProfileEditor.hasForm
            Layout.fillWidth: true
            Material.background: Colors.surface
            Material.accent: Colors.primary

            TabButton {
                objectName: "remoteTab"
                text: L10n.remoteTab
                width: implicitWidth + 32
                font.capitalization: Font.MixedCase
                Accessible.name: L10n.remoteTab
                Accessible.onPressAction: clicked()
            }
        }
        Rectangle {
            visible: ProfileEditor.hasForm
            Layout.fillWidth: true
            implicitHeight: 1
            color: Colors.outlineVariant
        }
    }

    Flickable {
        id: scroller

        anchors.fill: parent
        visible: ProfileEditor.hasForm
        contentWidth: width
        contentHeight: form.implicitHeight + 96 // clear of the Save button
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Under the tab, as wide as an address needs on wide windows.
        RemoteProfileForm {
            id: form

            width: Math.min(scroller.width, 800)
        }
    }

    SavingCover {
        anchors.fill: parent
    }

    SaveButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        enabled: !ProfileEditor.saving
        onClicked: ProfileEditor.save()
    }
}
