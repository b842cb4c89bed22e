// The shop: the price list's language and the Pay button of a tab.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;

class ShopBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString localeKey READ localeKey NOTIFY localeKeyChanged)
public:
    explicit ShopBackend(GlobalProvider *store, QObject *parent = nullptr);
    static ShopBackend *create(QQmlEngine *, QJSEngine *);

    // The price list's key for the chosen language: en_US, zh_CN or zh_HK.
    QString localeKey() const;
    // The Pay button of a tab: buys the plan of that tab with this id (the last one
    // when several share it). An empty id asks the user to choose a plan. A custom plan
    // opens the vendor's contact page, or says why it cannot.
    Q_INVOKABLE void buyPlan(int tabIndex, const QString &planId);

Q_SIGNALS:
    void localeKeyChanged();

private:
    QPointer<GlobalProvider> m_store;
};

} // namespace ardo
