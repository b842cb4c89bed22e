pragma ComponentBehavior: Bound
import QtQuick
import ArdoVPN.App

// "Router": the three routing modes. A choice counts only while the core runs.
CardFrame {
    title: L10n.routeMode
    symbol: "all_inclusive"

    Item {
        width: parent.width
        height: segments.height

        Row {
            id: segments
            anchors.horizontalCenter: parent.horizontalCenter

            Repeater {
                model: [
                    { "mode": Ardo.ClashModeType.rules, "symbol": "call_split", "label": L10n.modeRules },
                    { "mode": Ardo.ClashModeType.proxy, "symbol": "call_merge", "label": L10n.modeProxy },
                    { "mode": Ardo.ClashModeType.direct, "symbol": "arrow_upward", "label": L10n.modeDirect }
                ]

                SegmentButton {
                    required property var modelData
                    required property int index
                    objectName: "mode" + index
                    symbol: modelData.symbol
                    label: modelData.label
                    checked: GlobalProvider.routeType === modelData.mode
                    first: index === 0
                    last: index === 2
                    onClicked: DashboardBackend.chooseRouteMode(modelData.mode)
                }
            }
        }
        // The outline around the three segments, over their fills.
        Rectangle {
            anchors.fill: segments
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: Colors.outline
        }
    }
}
