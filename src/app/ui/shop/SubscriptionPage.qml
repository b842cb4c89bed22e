pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ArdoVPN.App

// The shop: shown in place of the Profiles page while GlobalProvider.isShopping. The
// price list's tabs for the shown language, one plan list each; one selection is
// shared by all tabs, and a tab's Pay button buys it when it is one of that tab's.
Page {
    id: page

    // Identifier of the plan tapped last; "" when none.
    property string selectedPlanId: ""
    // The tabs of the current language ({tab, item: [...]}); none when the price list
    // has no entry for it.
    readonly property var plans: GlobalProvider.userAPI.priceTabsFor(ShopBackend.localeKey)

    // The selection is cleared before the purchase starts, whatever comes of it.
    function pay(tabIndex: int) {
        const chosen = selectedPlanId;
        selectedPlanId = "";
        ShopBackend.buyPlan(tabIndex, chosen);
    }

    objectName: "subscriptionPage"
    title: L10n.chooseSubscription
    background: Rectangle {
        color: Colors.surface
    }
    header: Column {
        PageHeader {
            width: parent.width
            title: L10n.chooseSubscription
            showBack: true
            onBackClicked: GlobalProvider.isShopping = false
        }
        TabBar {
            id: tabs
            objectName: "planTabs"
            width: parent.width
            visible: count > 0
            Material.background: Colors.surface
            Material.accent: Colors.primary

            Repeater {
                model: page.plans

                PlanTab {
                    required property var modelData
                    required property int index

                    objectName: "planTab" + index
                    text: modelData.tab ?? ""
                }
            }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex

        Repeater {
            model: page.plans

            PlanList {
                required property var modelData
                required property int index

                objectName: "planList" + index
                tabIndex: index
                items: modelData.item
                selectedPlanId: page.selectedPlanId
                onPlanChosen: planId => page.selectedPlanId = planId
                onPayPressed: page.pay(tabIndex)
            }
        }
    }
}
