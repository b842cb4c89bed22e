/*
 * Answers each store operation at once and without effect: not available, no products, purchase
 * not accepted, nothing to complete.
 */
#include "service/store_purchases.h"

namespace ardo {

QCoro::Task<bool> NoStorePurchases::isAvailable() {
    co_return false;
}

QCoro::Task<QList<StoreProduct>> NoStorePurchases::queryProductDetails(QStringList) {
    co_return QList<StoreProduct>{};
}

QCoro::Task<bool> NoStorePurchases::buyConsumable(StoreProduct, QString) {
    co_return false;
}

QCoro::Task<> NoStorePurchases::completePurchase(PurchaseUpdate) {
    co_return;
}

} // namespace ardo
