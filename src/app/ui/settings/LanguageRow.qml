import QtQuick
import ArdoVPN.App

// "Language": the closed face shows the stored text itself (a platform locale on a
// first start), the items the three languages.
SettingRow {
    objectName: "languageRow"
    symbol: "translate"
    title: L10n.language
    hoverEnabled: false

    ChoiceBox {
        id: box
        objectName: "languageBox"
        model: [
            { "text": "中文(简体)", "value": "zh_CN" },
            { "text": "中文(繁体)", "value": "zh_HK" },
            { "text": "English", "value": "en_US" }
        ]
        textRole: "text"
        valueRole: "value"
        displayText: GlobalProvider.language
        currentIndex: -1
        implicitWidth: 160
        Accessible.name: L10n.language
        onActivated: index => {
            GlobalProvider.language = model[index].value;
            currentIndex = -1;
        }
    }
}
