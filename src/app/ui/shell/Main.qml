import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import ArdoVPN.App

// The frameless main window: title strip, navigation (rail or bottom bar, by width),
// the current page, notices and the dialogs the logic asks through.
ApplicationWindow {
    id: root

    // 0: bottom bar shown, 1: rail shown; moves over 1000 ms between layouts. It starts
    // at the first layout's value: a wide window's first frame never has the bottom bar
    // made for it (the bar makes its destinations when it first shows).
    property real layoutProgress: navLayout === Format.BottomBar ? 0 : 1
    property bool layoutInitialised: false
    readonly property int navLayout: Format.navLayout(width)

    width: 1100
    height: 720
    // The smallest size at which every page still fits, in the bottom-bar layout, in
    // each language (below 520 the home page's cards are cut at the side).
    minimumWidth: 520
    minimumHeight: 560
    flags: Qt.Window | Qt.FramelessWindowHint
    title: L10n.appTitle
    color: Colors.surface
    Material.theme: Colors.dark ? Material.Dark : Material.Light
    Material.accent: Colors.primary
    Material.primary: Colors.primary
    Material.background: Colors.surface
    Material.foreground: Colors.onSurface
    // The theme's families with the CJK and emoji fallbacks of the chosen language.
    font: Fonts.font

    function applyLayout() {
        const target = navLayout === Format.BottomBar ? 0 : 1;
        if (!layoutInitialised) {
            layoutInitialised = true;
            layoutProgress = target;
            return;
        }
        if (layoutAnimation.running && layoutAnimation.to === target)
            return;
        if (!layoutAnimation.running && layoutProgress === target)
            return;
        layoutAnimation.stop();
        layoutAnimation.to = target;
        layoutAnimation.duration = 1000 * Math.abs(target - layoutProgress);
        layoutAnimation.start();
    }

    onNavLayoutChanged: applyLayout()
    Component.onCompleted: applyLayout()

    NumberAnimation {
        id: layoutAnimation
        target: root
        property: "layoutProgress"
    }

    TitleStrip {
        id: titleStrip
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    NavRail {
        id: rail
        anchors.top: titleStrip.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        progress: root.layoutProgress
        extended: root.navLayout === Format.ExtendedRail
    }

    PageHost {
        anchors.top: titleStrip.bottom
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
    }

    BottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        progress: root.layoutProgress
    }

    // The profile editor is pushed over navigation and page; the title strip stays.
    Loader {
        objectName: "editorLoader"
        anchors.top: titleStrip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: ProfileEditor.open && Window.visibility !== Window.Hidden
        source: "EditProfilePage.qml"
    }

    // Errors and warnings stay until closed at the trailing side: below the page header
    // (56 high, Material's tool bar), so the header's trailing buttons stay free to
    // press. Plain notices leave by themselves, top centre over the header's title.
    NoticeBar {
        anchors.top: titleStrip.bottom
        anchors.topMargin: trailing ? 56 + 8 : 12
        x: trailing ? parent.width - width - 16 : (parent.width - width) / 2
    }

    QuestionLoader {
        question: GlobalProvider.consentQuestion
        dialog: "ConsentDialog.qml"
    }

    QuestionLoader {
        question: GlobalProvider.userAPI.paymentQuestion
        dialog: "PaymentMethodSheet.qml"
    }

    QuestionLoader {
        question: GlobalProvider.userAPI.confirmQuestion
        dialog: "ConfirmOrderDialog.qml"
    }

    // Over pages and notices, under the dialogs (which are popups on their own layer).
    ResizeEdges {
        anchors.fill: parent
        z: 1
    }
}
