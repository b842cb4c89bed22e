// The platform store purchase client, as an interface: the operations the purchase
// flow needs and the stream of purchase updates. On Linux no store exists (the
// service client gets none), so the store method is never offered; tests drive the
// flows with a double of this interface.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ardo {

struct StoreProduct {
    QString id;
    QString title;
    QString price;
};

struct PurchaseUpdate {
    enum class Status { pending, purchased, error, restored, canceled };
    QString productId;
    std::optional<QString> transactionId;
    QString verificationData; // the store receipt, base64
    Status status = Status::pending;
    QString errorMessage;
    bool pendingCompletePurchase = false;
};

class StorePurchases : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> isAvailable() = 0;
    virtual QCoro::Task<QList<StoreProduct>> queryProductDetails(QStringList ids) = 0;
    // Buys a consumable; true when the store accepted the request. The outcome
    // arrives later as a purchase update.
    virtual QCoro::Task<bool> buyConsumable(StoreProduct product, QString applicationUserName) = 0;
    virtual QCoro::Task<> completePurchase(PurchaseUpdate update) = 0;

Q_SIGNALS:
    void purchasesUpdated(const QList<ardo::PurchaseUpdate> &updates);
    void streamError(const QString &message);
    void streamDone();
};

} // namespace ardo
