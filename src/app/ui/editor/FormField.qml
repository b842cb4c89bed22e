import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ArdoVPN.App

// One labelled field of the editor. Its text follows `value` and hands every edit,
// passed through `filter`, back through `edited`; what the filter drops is taken out
// where it was typed and the cursor stays there. The field wraps, so it grows to show
// its whole text.
ColumnLayout {
    id: field

    property string label
    property string value
    // The C++ rule for what the field may hold (a function of a string).
    property var filter: text => text
    property int inputHints: Qt.ImhNone
    property alias input: input

    signal edited(string text)

    spacing: 4

    onValueChanged: {
        if (input.text !== value)
            input.text = value;
    }

    Label {
        text: field.label
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: input.activeFocus ? Colors.primary : Colors.onSurfaceVariant
        Layout.fillWidth: true
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    TextArea {
        id: input

        objectName: field.objectName + "Input"
        Layout.fillWidth: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        selectByMouse: true
        inputMethodHints: field.inputHints | Qt.ImhNoPredictiveText
        font.pixelSize: 16
        color: Colors.onSurface
        Accessible.name: field.label
        activeFocusOnTab: true
        Component.onCompleted: text = field.value
        // Tab moves on, as in any form; no field keeps a tab character anyway.
        Keys.onTabPressed: moveFocus(true)
        Keys.onBacktabPressed: moveFocus(false)

        function moveFocus(forward: bool) {
            const next = nextItemInFocusChain(forward);
            if (next)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
        }

        onTextChanged: {
            const raw = text;
            const clean = field.filter(raw);
            if (clean !== raw) {
                const at = field.filter(raw.slice(0, cursorPosition)).length;
                // Re-enters with the clean text, which then goes out.
                text = clean;
                cursorPosition = at;
                return;
            }
            if (clean !== field.value)
                field.edited(clean);
        }
    }
}
