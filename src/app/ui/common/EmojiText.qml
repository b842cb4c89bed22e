pragma ComponentBehavior: Bound
import QtQuick
import ArdoVPN.App

// One line of text whose emoji runs (flags, skin tones, joined sequences, keycaps) are
// drawn in the colour emoji family and the rest in `font`; a line that does not fit
// ends in an ellipsis. Each run is a plain-text Text: Qt 6.4's styled text has no
// font face, and plain text keeps a server's node name from carrying markup.
Item {
    id: root

    property string source
    property font font: Fonts.font
    property color color: Colors.onSurface
    readonly property var runs: Emoji.runs(source)
    // The common baseline of the runs (an emoji font rises higher than a text font).
    readonly property real lineBaseline: {
        let b = 0;
        for (let i = 0; i < repeater.built; ++i) {
            const t = repeater.itemAt(i);
            if (t)
                b = Math.max(b, t.baselineOffset);
        }
        return b;
    }

    // Where each run starts at its natural width; the runs before the cut are never
    // narrowed, so these are also where they are drawn.
    readonly property var offsets: {
        let x = 0;
        const out = [];
        for (let i = 0; i < repeater.built; ++i) {
            out.push(x);
            const t = repeater.itemAt(i);
            if (t)
                x += t.implicitWidth;
        }
        out.push(x);
        return out;
    }

    implicitWidth: offsets[offsets.length - 1]
    implicitHeight: {
        let h = 0;
        for (let i = 0; i < repeater.built; ++i) {
            const t = repeater.itemAt(i);
            if (t)
                h = Math.max(h, lineBaseline - t.baselineOffset + t.implicitHeight);
        }
        return h;
    }
    baselineOffset: lineBaseline
    clip: true

    Accessible.role: Accessible.StaticText
    Accessible.name: source

    Repeater {
        id: repeater

        // Items made so far (they come in order): the sums above re-run as runs appear.
        property int built: 0

        model: root.runs
        onItemAdded: ++built
        onItemRemoved: --built

        Text {
            required property var modelData
            required property int index
            // What is left of the line from this run on; the run that crosses the end
            // elides, the runs after it are not drawn.
            readonly property real available: root.width - x

            x: root.offsets[index] ?? 0
            y: root.lineBaseline - baselineOffset
            width: Math.max(0, Math.min(implicitWidth, available))
            visible: available > 0
            text: modelData.text
            textFormat: Text.PlainText
            font: modelData.emoji ? Emoji.fontFor(root.font) : root.font
            color: root.color
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
