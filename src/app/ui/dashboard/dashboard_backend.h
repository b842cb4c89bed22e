// The Home page's controls: the connect control and the routing-mode selector.
#pragma once

#include "base/types.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;

class DashboardBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit DashboardBackend(GlobalProvider *store, QObject *parent = nullptr);
    static DashboardBackend *create(QQmlEngine *, QJSEngine *);

    // The connect control: nothing while busy or before the stored profiles are in;
    // otherwise leaves the shop and stops a running core or connects.
    Q_INVOKABLE void pressConnect();
    // The mode selector: ignored unless the core runs; a failed switch keeps the choice.
    Q_INVOKABLE void chooseRouteMode(ardo::ClashModeType mode);

private:
    QPointer<GlobalProvider> m_store;
};

} // namespace ardo
