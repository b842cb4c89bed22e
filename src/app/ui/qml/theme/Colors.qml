pragma Singleton
import QtQuick
import ArdoVPN.App

// Placeholder palette until the generated one lands.
QtObject {
    readonly property bool dark: GlobalProvider.useDarkMode
    readonly property color primary: dark ? "#9ECAFF" : "#0061A4"
    readonly property color onPrimary: dark ? "#003258" : "#FFFFFF"
    readonly property color primaryContainer: dark ? "#00497D" : "#D1E4FF"
    readonly property color onPrimaryContainer: dark ? "#D1E4FF" : "#001D36"
    readonly property color secondary: dark ? "#BBC7DB" : "#535F70"
    readonly property color secondaryContainer: dark ? "#3B4858" : "#D7E3F7"
    readonly property color onSecondaryContainer: dark ? "#D7E3F7" : "#101C2B"
    readonly property color tertiary: dark ? "#D5BEE5" : "#6B5778"
    readonly property color error: dark ? "#FFB4AB" : "#BA1A1A"
    readonly property color onError: dark ? "#690005" : "#FFFFFF"
    readonly property color errorContainer: dark ? "#93000A" : "#FFDAD6"
    readonly property color onErrorContainer: dark ? "#FFDAD6" : "#410002"
    readonly property color surface: dark ? "#111418" : "#F8F9FF"
    readonly property color onSurface: dark ? "#E1E2E8" : "#191C20"
    readonly property color onSurfaceVariant: dark ? "#C3C7CF" : "#43474E"
    readonly property color surfaceVariant: dark ? "#43474E" : "#DFE2EB"
    readonly property color surfaceContainer: dark ? "#1D2024" : "#ECEEF4"
    readonly property color surfaceContainerHigh: dark ? "#272A2F" : "#E6E8EE"
    readonly property color surfaceContainerHighest: dark ? "#32353A" : "#E1E2E8"
    readonly property color outline: dark ? "#8D9199" : "#73777F"
    readonly property color outlineVariant: dark ? "#43474E" : "#C3C7CF"
    readonly property color inverseSurface: dark ? "#E1E2E8" : "#2E3135"
    readonly property color inverseOnSurface: dark ? "#2E3135" : "#EFF0F7"
    readonly property color delaySlow: "#FFBA33"
    readonly property color delayFair: "#82951B"
    readonly property color delayFast: "#4A951B"
    readonly property color delayNone: "#C70039"
    readonly property color grey: "#9E9E9E"
    readonly property color lightGrey: "#BDBDBD"
    readonly property color midGrey: "#757575"
}
