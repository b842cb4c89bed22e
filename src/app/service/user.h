// The service client: the bootstrap data and the service addresses it lists, the
// price list and payment methods, paying for a plan (external payment page or the
// platform store) and the order check that turns a paid plan into a subscription.
//
// The payment-method selector and the order confirmation are questions the user
// interface answers (PendingQuestion): the selector's options are the method names
// (answer with the chosen index or name); the confirmation's options are the cancel
// and refresh labels (answer 0 / "cancel" or 1 / "refresh"). Dismissing gives none.
#pragma once

#include "base/ojson.h"
#include "base/simple_mutex.h"
#include "base/types.h"
#include "profiles/profile_item.h"
#include "service/store_purchases.h"
#include "state/pending_question.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace ardo {

class GlobalProvider;

// A payment method: an external page, or the platform store ("App Store").
struct Payments {
    QString name;
    QString url;
    bool isStore = false;
};

enum class CheckoutAction { cancel, refresh };

inline constexpr char kStoreMethodName[] = "App Store";
inline constexpr char kBackupContentKey[] = "backup_content";
inline constexpr char kLastRefreshTimeKey[] = "last_refresh_time";

// The values the order check and the payment page carry.
struct OrderParameters {
    QString userId;
    QString deviceId;
    QString planId;
    QString orderId;
    QString iapData;
    QString name;
    QString clientVersion;
    QString language;
    QString deviceInfo;
};

// The address with its own query kept and the named parameters set (each replaces any
// of the same name); values are fully percent-encoded.
QUrl withQueryParameters(const QUrl &address, const QList<QPair<QString, QString>> &parameters);
// The order check's address: the API address plus exactly the listed parameters.
QUrl orderCheckUrl(const QUrl &apiAddress, const OrderParameters &p);
// The external payment page's address.
QUrl paymentPageUrl(const QUrl &pageAddress, const OrderParameters &p);
// The order check's answer: the subscription address when paid, else "". Throws
// APPException (newest version) for error code 194, and on a body that is not a
// JSON object or mistyped members.
QString decodeOrderCheck(const QByteArray &body);

// Unsubscribes the process-wide purchase-update listener, if any.
void cancelPayment();

class User : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the store")
    Q_PROPERTY(ardo::PendingQuestion *paymentQuestion READ paymentQuestion CONSTANT)
    Q_PROPERTY(ardo::PendingQuestion *confirmQuestion READ confirmQuestion CONSTANT)
    Q_PROPERTY(QString userId MEMBER userId NOTIFY identityChanged)
    Q_PROPERTY(QString deviceInfo MEMBER deviceInfo NOTIFY identityChanged)
    Q_PROPERTY(QString currentVersion MEMBER currentVersion NOTIFY identityChanged)

public:
    // A null store means the platform has none.
    explicit User(std::shared_ptr<StorePurchases> store = nullptr, QObject *parent = nullptr);
    ~User() override;

    QString userId;
    QString deviceId;
    QString deviceInfo;
    QString currentVersion;
    std::optional<ojson> info;
    GlobalProvider *globalState = nullptr;
    std::optional<ojson> prices;
    QList<Payments> payments; // insertion order, unique names
    QString apiAddress;
    SimpleMutex mutex;
    QMap<QString, QPointer<ProfileItem>> pendingOrders;

    QCoro::Task<> init(GlobalProvider *globalState);

    // Bootstrap data and addresses.
    QCoro::Task<Result<int>> getInfo();
    QCoro::Task<ojson> _getInfo(bool force);
    QCoro::Task<QString> _getURL(QString key);
    QCoro::Task<QString> _getAvailableURL(QString key);
    QCoro::Task<bool> testAddress(QString address);
    QCoro::Task<QString> getAPIAddress();
    QCoro::Task<> getAndOpen(QString key);
    QCoro::Task<> openPrivacy();
    QCoro::Task<> openContactURL();
    QCoro::Task<> openOfficialWebsiteURL();
    QCoro::Task<> openUpddateURL();

    // Prices and payment.
    QCoro::Task<Result<bool>> initPaymentAndPrices();
    QCoro::Task<> _initPaymentAndPrices();
    QCoro::Task<> _initPrices();
    QCoro::Task<> _checkIAP();
    // The plans of a locale key ("en_US", "zh_CN", "zh_HK"): the tab list, or null.
    ojson priceTabs(const QString &localeKey) const;
    QCoro::Task<Result<int>> payOrder(QPointer<ProfileItem> profile);
    QCoro::Task<std::optional<Payments>> _showPaymentMethodSelector(QPointer<ProfileItem> profile);
    QCoro::Task<> _payOrderWithPayment(QPointer<ProfileItem> profile, Payments method);
    bool _payWithExternal(ProfileItem &profile, const Payments &method);
    QCoro::Task<std::optional<CheckoutAction>> _showConfirmDialog();
    QCoro::Task<> _payWithIAP(QPointer<ProfileItem> profile, Payments method);

    // Order check.
    QCoro::Task<Result<int>> validateOrder(bool payIfUnpaid, QPointer<ProfileItem> profile);
    QCoro::Task<QString> _validateOrder(QPointer<ProfileItem> profile);

    // Store purchases.
    void _initIAP();
    void _listenToPurchaseUpdated(const QList<PurchaseUpdate> &updates);
    QCoro::Task<> _handlePurchaseUpdate(PurchaseUpdate update);
    QCoro::Task<> _onOrder(PurchaseUpdate update, bool restored);

    PendingQuestion *paymentQuestion() const { return m_paymentQuestion; }
    PendingQuestion *confirmQuestion() const { return m_confirmQuestion; }

    // For the pages: each starts the operation; failures reach the user as notices.
    // The page openers answer when done, so a page can guard its row meanwhile.
    // Profiles are named by id.
    Q_INVOKABLE QCoro::QmlTask openPrivacyPage();
    Q_INVOKABLE QCoro::QmlTask openContactPage();
    Q_INVOKABLE QCoro::QmlTask openOfficialWebsite();
    Q_INVOKABLE QCoro::QmlTask openUpdatePage();
    Q_INVOKABLE void payOrderFor(const QString &profileId);
    Q_INVOKABLE void validateOrderFor(bool payIfUnpaid, const QString &profileId);
    // The plans of a locale key as the page's model: a list of {tab, item: [...]}.
    Q_INVOKABLE QVariantList priceTabsFor(const QString &localeKey) const;

Q_SIGNALS:
    // The user id, the device description or the announced version changed.
    void identityChanged();

private:
    OrderParameters orderParameters(const ProfileItem &profile) const;
    QString languageSetting() const;

    std::shared_ptr<StorePurchases> m_store;
    std::shared_ptr<Completion> m_purchaseCompleter;
    PendingQuestion *m_paymentQuestion;
    PendingQuestion *m_confirmQuestion;
};

// Runs an open operation for a page; a page that cannot be had is told as a notice.
QCoro::Task<> noticeOnFailure(QCoro::Task<> open);

} // namespace ardo
