import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import ArdoVPN.App

ApplicationWindow {
    id: root

    width: 1100
    height: 720
    minimumWidth: 400
    minimumHeight: 500
    title: L10n.appTitle
    Material.theme: GlobalProvider.useDarkMode ? Material.Dark : Material.Light
    Material.accent: Material.Blue
    Material.primary: Material.Blue

    Label {
        anchors.centerIn: parent
        text: L10n.appTitle
        textFormat: Text.PlainText
        font.pixelSize: 28
        font.bold: true
        color: Material.primary
    }

    NoticeBar {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
    }

    ConsentDialog {
        question: GlobalProvider.consentQuestion
    }

    PaymentMethodSheet {
        question: GlobalProvider.userAPI.paymentQuestion
    }

    ConfirmOrderDialog {
        question: GlobalProvider.userAPI.confirmQuestion
    }
}
