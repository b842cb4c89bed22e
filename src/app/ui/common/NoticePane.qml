import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ArdoVPN.App

// The notice itself, made by the notice bar when the first notice shows. Error notices
// use the error-container colours and warnings the notice's default colours; plain
// notices use the primary-container colour.
Pane {
    id: bar

    readonly property color textColour: NoticeService.kind === NoticeService.Error ? Colors.onErrorContainer
                                        : NoticeService.kind === NoticeService.Warning ? Colors.inverseOnSurface
                                        : Colors.onPrimaryContainer

    Material.elevation: 6
    Material.background: NoticeService.kind === NoticeService.Error ? Colors.errorContainer
                         : NoticeService.kind === NoticeService.Warning ? Colors.inverseSurface
                         : Colors.primaryContainer
    // The bar around it is the alert that screen readers see.
    Accessible.ignored: true

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            Layout.fillWidth: true
            Layout.maximumWidth: 520
            text: NoticeService.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: bar.textColour
        }
        // A failed core start leads to the core's log, at the failure.
        Button {
            objectName: "noticeShowLog"
            visible: NoticeService.action === NoticeService.ShowCoreLog
            flat: true
            text: L10n.showLog
            Material.foreground: bar.textColour
            Accessible.name: L10n.showLog
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            onClicked: {
                NoticeService.dismiss();
                LogsBackend.showCoreFailure();
            }
        }
        ToolButton {
            objectName: "noticeClose"
            visible: NoticeService.closable
            Accessible.name: L10n.windowClose
            Accessible.role: Accessible.Button
            Accessible.onPressAction: clicked()
            onClicked: NoticeService.dismiss()
            contentItem: Icon {
                name: "close"
                size: 18
                color: bar.textColour
            }
        }
    }
}
