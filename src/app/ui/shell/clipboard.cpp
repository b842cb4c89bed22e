#include "ui/shell/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>

namespace ardo {

Clipboard *Clipboard::create(QQmlEngine *, QJSEngine *) {
    static auto *clipboard = new Clipboard;
    QQmlEngine::setObjectOwnership(clipboard, QQmlEngine::CppOwnership);
    return clipboard;
}

void Clipboard::setText(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

} // namespace ardo
