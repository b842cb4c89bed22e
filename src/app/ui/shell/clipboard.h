// The system clipboard for the pages.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class Clipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Clipboard *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE static void setText(const QString &text);

private:
    Clipboard() = default;
};

} // namespace ardo
