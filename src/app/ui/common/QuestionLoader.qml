import QtQuick
import ArdoVPN.App

// A question's dialog, made the first time the question is asked and kept from then
// on. Most starts ask nothing, and dialogs made with the window would only delay its
// first frame. The dialog is named by file so that its type is not compiled with the
// window either.
Loader {
    id: loader

    required property PendingQuestion question
    // The dialog's file; it takes the question as its required `question`.
    required property string dialog

    function makeWhenAsked() {
        if (question.active && status === Loader.Null)
            setSource(dialog, {
                "question": question
            });
    }

    // The dialogs centre on their parent and take its width: the whole window.
    anchors.fill: parent
    Component.onCompleted: makeWhenAsked()

    Connections {
        target: loader.question
        function onChanged() {
            loader.makeWhenAsked();
        }
    }
}
