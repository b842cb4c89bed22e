/*
 * Carries an order from bootstrap data to an updated profile: it loads the data, finds an address
 * in it that answers, offers the payment methods, opens a payment page or buys in the store, and
 * then asks the service whether the order is paid. init comes first, as it sets the global state
 * and the identity that go into the requests. The bootstrap data, prices, payment methods and
 * service address are cached in the User, and one mutex guards the refresh. Profiles are held by
 * QPointer and tested again after waits, because they can be deleted meanwhile.
 */
#include "service/user.h"

#include "base/constants.h"
#include "base/logger.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "platform/preference_store.h"
#include "platform/url_opener.h"
#include "service/device_identity.h"
#include "service/ip_location.h"
#include "service/updater.h"
#include "state/global_provider.h"
#include "state/notice_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>
#include <random>

namespace ardo {

namespace {

// Static, so cancelPayment works without a User, and the connections of one User are replaced when
// another sets up its own.
QList<QMetaObject::Connection> &purchaseSubscription() {
    static QList<QMetaObject::Connection> connections;
    return connections;
}

// Releases the mutex on every exit of the holder's scope, failures included.
struct MutexHolder {
    SimpleMutex &mutex;
    ~MutexHolder() { mutex.release(); }
};

// Each must be an array in a fresh download, or that download is refused before it replaces
// anything.
const char *const kRequiredLists[] = {"api_url", "contact_url", "official_url"};

} // namespace

void cancelPayment() {
    for (const auto &c : purchaseSubscription())
        QObject::disconnect(c);
    // Emptied so that a second call has nothing left to disconnect.
    purchaseSubscription().clear();
}

// Replaces parameters of the same name and keeps the others. "a=1&user_id=x" with user_id 7
// becomes "a=1&user_id=7": kept items come first, in their encoded form, and the new ones follow.
QUrl withQueryParameters(const QUrl &address, const QList<QPair<QString, QString>> &parameters) {
    QStringList kept;
    const QString own = address.query(QUrl::FullyEncoded);
    for (const QString &item : own.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Names are compared decoded, so an item written as "user%5Fid" is replaced too.
        const QString key = QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 0, 0).toUtf8());
        const bool replaced =
            std::any_of(parameters.begin(), parameters.end(), [&](const auto &p) { return p.first == key; });
        if (!replaced)
            kept << item;
    }
    // Both sides are percent-encoded, which matters for base64 values: a bare "+" is read as a
    // space by many servers, so it goes out as "%2B".
    for (const auto &[key, value] : parameters)
        kept << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    QUrl out = address;
    // The pieces are encoded already; strict mode takes them as they stand instead of trying to
    // correct them.
    out.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return out;
}

// The store receipt and the profile's name go into this request; paymentPageUrl leaves them out of
// the address shown in the browser.
QUrl orderCheckUrl(const QUrl &apiAddress, const OrderParameters &p) {
    return withQueryParameters(apiAddress, {{QStringLiteral("method"), QStringLiteral("check-order")},
                                            {QStringLiteral("is_apple"), QStringLiteral("true")},
                                            {QStringLiteral("user_id"), p.userId},
                                            {QStringLiteral("device_id"), p.deviceId},
                                            {QStringLiteral("plan_id"), p.planId},
                                            {QStringLiteral("order_id"), p.orderId},
                                            {QStringLiteral("iap_data"), p.iapData},
                                            {QStringLiteral("name"), p.name},
                                            {QStringLiteral("client_version"), p.clientVersion},
                                            {QStringLiteral("language"), p.language},
                                            {QStringLiteral("is_ads"), QStringLiteral("false")},
                                            {QStringLiteral("device_info"), p.deviceInfo}});
}

QUrl paymentPageUrl(const QUrl &pageAddress, const OrderParameters &p) {
    return withQueryParameters(pageAddress, {{QStringLiteral("user_id"), p.userId},
                                             {QStringLiteral("device_id"), p.deviceId},
                                             {QStringLiteral("is_apple"), QStringLiteral("true")},
                                             {QStringLiteral("plan_id"), p.planId},
                                             {QStringLiteral("order_id"), p.orderId},
                                             {QStringLiteral("client_version"), p.clientVersion},
                                             {QStringLiteral("language"), p.language},
                                             {QStringLiteral("device_info"), p.deviceInfo}});
}

// Returns the profile text of a paid order and "" for an unpaid one; malformed JSON or a field of
// the wrong type throws, so a broken answer is not taken for unpaid.
QString decodeOrderCheck(const QByteArray &body) {
    const auto doc = nlohmann::json::parse(body.toStdString());
    if (!doc.is_object())
        throw APPException(QStringLiteral("the order check's answer is not a JSON object"));
    if (doc.contains("error")) {
        // Code 194 is told apart because the user has to update the program. It is compared as a
        // number, so 194.0 matches and the text "194" does not.
        const auto code = doc.find("code");
        if (code != doc.end() && code->is_number() && code->get<double>() == 194)
            throw APPException(appLocalizations().useNewestVersion());
        // Other reported errors count as unpaid, not as a failed check.
        return QString();
    }
    const bool isPay = doc.contains("is_pay") ? doc.at("is_pay").get<bool>() : false;
    const std::string profile = doc.contains("profile") && !doc.at("profile").is_null()
                                    ? doc.at("profile").get<std::string>()
                                    : std::string();
    // Both are needed: is_pay true with an empty or null profile still reads as unpaid.
    if (isPay && !profile.empty())
        return QString::fromStdString(profile);
    return QString();
}

User::User(std::shared_ptr<StorePurchases> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_purchaseCompleter(std::make_shared<Completion>())
    , m_paymentQuestion(new PendingQuestion(this))
    , m_confirmQuestion(new PendingQuestion(this)) {}

User::~User() = default;

QString User::languageSetting() const {
    return globalState ? globalState->language() : QString();
}

OrderParameters User::orderParameters(const ProfileItem &profile) const {
    // The values go by position, so their order must follow that of the fields in OrderParameters.
    // The profile's id serves as the order number.
    return OrderParameters{userId,         deviceId,  profile.pladID,    profile.id(), profile.iapData,
                           profile.name(), version(), languageSetting(), deviceInfo};
}

QCoro::Task<> User::init(GlobalProvider *state) {
    // Set before the first wait, since languageSetting and the store handlers read it.
    globalState = state;
    // A failure here is logged and start-up goes on. The assignments run in order, so a throw
    // leaves the later fields as they were.
    try {
        deviceId = getDeviceUniqueId();
        deviceInfo = getDeviceInfo();
        userId = getUserID();
    } catch (const std::exception &e) {
        logError() << "device identity failed:" << exceptionText(e);
    }
    Q_EMIT identityChanged();
    const auto loaded = co_await getInfo();
    if (loaded.isFailure())
        logInfo() << "bootstrap data not loaded at start-up";
    initIPinfo(); // runs on by itself
    // Connected after globalState is set, because _onOrder drops an order when there is none.
    _initIAP();
}

// ---- Bootstrap data and addresses ----

QCoro::Task<Result<int>> User::getInfo() {
    try {
        co_await _getInfo(false);
        co_return Result<int>::success(0);
    } catch (const std::exception &e) {
        Result<int> r;
        r.failed = true;
        r.message = exceptionText(e);
        co_return r;
    }
}

QCoro::Task<ojson> User::_getInfo(bool force) {
    // Held across the download, so a second caller waits and, unless it forces a reload, can use
    // what the first one loaded. Code that runs under the lock must not call _getInfo again, as it
    // would wait for itself.
    co_await mutex.acquire();
    // Made only after acquire has finished, because its destructor releases the mutex
    // unconditionally.
    MutexHolder holder{mutex};
    PreferenceStore &prefs = PreferenceStore::instance();
    const QDateTime now = QDateTime::currentDateTime();
    const auto storedTime = prefs.getString(QString::fromLatin1(kLastRefreshTimeKey));
    // Without a stored time the age is zero, so the missing entry alone does not force a download.
    QDateTime last = now;
    if (storedTime) {
        last = QDateTime::fromString(*storedTime, Qt::ISODateWithMs);
        if (!last.isValid())
            throw APPException(QStringLiteral("last_refresh_time is not a date"));
    }
    // Whole hours: 17999 seconds give 4 and do not refresh, 18000 give 5 and do.
    if (last.secsTo(now) / 3600 > 4)
        force = true;

    // The sources are tried from cheap to dear: the copy in memory, the stored text, then a
    // download. A forced call goes straight to the download.
    if (!info || force) {
        std::optional<QString> text = prefs.getString(QString::fromLatin1(kBackupContentKey));
        if (!text || text->isEmpty() || force) {
            ojson doc = co_await readUpdateData();
            // Checked before anything is stored, so a download lacking a list leaves both the
            // stored text and info untouched.
            for (const char *key : kRequiredLists)
                if (!doc.contains(key) || !doc[key].is_array())
                    throw APPException(QStringLiteral("bootstrap data without ") + QLatin1String(key));
            std::mt19937 random(std::random_device{}());
            // _getAvailableURL takes the first address that answers, so this order decides which
            // one is used. The shuffled document is what gets stored, so the order lasts until the
            // next download.
            for (const char *key : kRequiredLists)
                std::shuffle(doc[key].begin(), doc[key].end(), random);
            prefs.setString(QString::fromLatin1(kBackupContentKey), QString::fromStdString(doc.dump()));
            info = std::move(doc);
        } else {
            info = parseUpdateData(text->toUtf8());
        }
        prefs.setString(QString::fromLatin1(kLastRefreshTimeKey), isoDateTime(now));
    }
    if (info->contains("version") && (*info)["version"].is_object() &&
        (*info)["version"].contains("current") && (*info)["version"]["current"].is_string()) {
        const QString announced = QString::fromStdString((*info)["version"]["current"].get<std::string>());
        // The signal goes out on a change only; data without a version text leaves currentVersion
        // alone.
        if (announced != currentVersion) {
            currentVersion = announced;
            Q_EMIT identityChanged();
        }
    }
    // A copy, so that the caller's document is not replaced under it by a later refresh.
    co_return ojson(*info);
}

QCoro::Task<bool> User::testAddress(QString address) {
    try {
        // The status is not looked at: an answer of whatever status makes the address count as
        // reachable, and an exception makes it fail.
        const HttpResponse response = co_await httpGet(QUrl(address));
        Q_UNUSED(response);
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<QString> User::_getAvailableURL(QString key) {
    if (!info)
        co_return QString();
    const std::string k = key.toStdString();
    if (!info->contains(k) || !(*info)[k].is_array())
        co_return QString();
    // Copied out of info before the first wait, since another task may replace info while an
    // address is being tested.
    QStringList candidates;
    // An element that is not text is taken as its JSON text.
    for (const auto &element : (*info)[k])
        candidates << QString::fromStdString(element.is_string() ? element.get<std::string>()
                                                                 : element.dump());
    for (const QString &candidate : candidates)
        if (co_await testAddress(candidate))
            co_return candidate;
    co_return QString();
}

QCoro::Task<QString> User::_getURL(QString key) {
    QString url = co_await _getAvailableURL(key);
    if (url.isEmpty()) {
        // When no address answers, the data is downloaded once more and the fresh list is tried. A
        // failed download goes to the caller as its own exception.
        const ojson refreshed = co_await _getInfo(true);
        Q_UNUSED(refreshed);
        url = co_await _getAvailableURL(key);
    }
    if (url.isEmpty())
        throw APPException(appLocalizations().failedToReadUpdateData() + QLatin1Char(' ') + key);
    co_return url;
}

QCoro::Task<QString> User::getAPIAddress() {
    // Kept after the first success. When _getURL throws, the field stays empty and the next call
    // searches again.
    if (apiAddress.isEmpty()) {
        const QString key = QStringLiteral("api_url");
        apiAddress = co_await _getURL(key);
    }
    co_return QString(apiAddress);
}

QCoro::Task<> User::getAndOpen(QString key) {
    const QUrl url(co_await _getURL(key));
    // The address comes from downloaded data: only web pages go to the browser.
    if (!isWebAddress(url))
        throw APPException(appLocalizations().failedToReadUpdateData() + QLatin1Char(' ') + key);
    openInBrowser(url);
}

QCoro::Task<> User::openPrivacy() {
    return getAndOpen(QStringLiteral("privacy_policy"));
}
QCoro::Task<> User::openContactURL() {
    return getAndOpen(QStringLiteral("contact_url"));
}
QCoro::Task<> User::openOfficialWebsiteURL() {
    return getAndOpen(QStringLiteral("official_url"));
}
QCoro::Task<> User::openUpddateURL() {
    return getAndOpen(QStringLiteral("update_url"));
}

// Awaits the task and turns its exception into a snack, so that the QML callers below need no
// error handling.
QCoro::Task<> noticeOnFailure(QCoro::Task<> open) {
    QString error;
    try {
        co_await std::move(open);
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    if (!error.isEmpty())
        showSnack(error);
}

QCoro::QmlTask User::openPrivacyPage() {
    return noticeOnFailure(openPrivacy());
}
QCoro::QmlTask User::openContactPage() {
    return noticeOnFailure(openContactURL());
}
QCoro::QmlTask User::openOfficialWebsite() {
    return noticeOnFailure(openOfficialWebsiteURL());
}
QCoro::QmlTask User::openUpdatePage() {
    return noticeOnFailure(openUpddateURL());
}

// An unknown profile, or a call before init, does nothing. The task is dropped on purpose of
// running alone: QCoro tasks start at once, and payOrder reports its own failures.
void User::payOrderFor(const QString &profileId) {
    if (ProfileItem *profile = globalState ? globalState->getProfileItemById(profileId) : nullptr)
        payOrder(profile);
}

void User::validateOrderFor(bool payIfUnpaid, const QString &profileId) {
    if (ProfileItem *profile = globalState ? globalState->getProfileItemById(profileId) : nullptr)
        validateOrder(payIfUnpaid, profile);
}

QVariantList User::priceTabsFor(const QString &localeKey) const {
    // A list, never null: Qt 6.4's compiled QML takes any list in a plain QVariant for
    // null, and "tabs ?? []" then hides every tab.
    const ojson tabs = priceTabs(localeKey);
    if (!tabs.is_array())
        return {};
    // The tabs cross from nlohmann's types to Qt's by way of their JSON text.
    return QJsonDocument::fromJson(QByteArray::fromStdString(tabs.dump())).array().toVariantList();
}

// ---- Prices and payment methods ----

QCoro::Task<> User::_initPrices() {
    // Prices are fetched by a forced reload and then kept. Data without a "prices" object leaves
    // them empty, so the next call loads again.
    if (!prices) {
        const ojson doc = co_await _getInfo(true);
        if (doc.contains("prices") && doc["prices"].is_object())
            prices = doc["prices"];
    }
}

QCoro::Task<> User::_checkIAP() {
    try {
        // The store comes after the web methods and has no address. If asking it fails, the
        // methods gathered before it remain usable.
        if (m_store && co_await m_store->isAvailable())
            payments.append(Payments{QString::fromLatin1(kStoreMethodName), QString(), true});
    } catch (const std::exception &e) {
        logError() << "store availability failed:" << exceptionText(e);
    }
}

QCoro::Task<> User::_initPaymentAndPrices() {
    // This method runs before each payment, so the list is rebuilt from nothing.
    payments.clear();
    co_await _initPrices();
    // Compared after _initPrices, whose reload may have updated currentVersion. A running 2.1.0
    // against an announced 2.0.9 is 20100 over 20009, so the web methods are left out and the
    // store alone can remain. A version that does not parse throws.
    const bool runningIsNewer = isVersionBigger(version(), currentVersion);
    if (prices && prices->contains("payments") && (*prices)["payments"].is_object() && !runningIsNewer) {
        const ojson &byLanguage = (*prices)["payments"];
        const std::string language = languageSetting().toStdString();
        const ojson *list = nullptr;
        // The exact language wins; the "other" list serves languages without one of their own.
        if (byLanguage.contains(language))
            list = &byLanguage[language];
        else if (byLanguage.contains("other"))
            list = &byLanguage["other"];
        if (list && list->is_array()) {
            for (const auto &element : *list) {
                if (!element.is_object())
                    continue;
                Payments method{QString::fromStdString(element.value("name", std::string())),
                                QString::fromStdString(element.value("url", std::string())), false};
                // Names stay unique because the selector finds a method by its name. A repeated
                // name takes the later entry but keeps the earlier place: A with one address, B,
                // then A with another gives the second A, then B.
                auto same = std::find_if(payments.begin(), payments.end(),
                                         [&](const Payments &p) { return p.name == method.name; });
                if (same != payments.end())
                    *same = method;
                else
                    payments.append(method);
            }
        }
    }
    co_await _checkIAP();
    // Prices are required even when the store is available.
    if (payments.isEmpty() || !prices)
        throw APPException(appLocalizations().failedToGetPrices());
}

QCoro::Task<Result<bool>> User::initPaymentAndPrices() {
    QString error;
    try {
        co_await _initPaymentAndPrices();
        co_return Result<bool>::success(true);
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    logError() << "prices:" << error;
    showSnack(error);
    co_return Result<bool>::failure(error);
}

ojson User::priceTabs(const QString &localeKey) const {
    const std::string key = localeKey.toStdString();
    if (!prices || !prices->contains(key))
        return nullptr;
    return (*prices)[key];
}

// ---- Paying ----

QCoro::Task<Result<int>> User::payOrder(QPointer<ProfileItem> profile) {
    // Tested on entry and again after waits: the caller's profile may be deleted while a dialog or
    // a request is open.
    if (!profile)
        co_return Result<int>::failure(QStringLiteral("the profile is gone"));
    profile->setIsLoading(true);
    const auto ready = co_await initPaymentAndPrices();
    if (ready.isFailure()) {
        if (profile)
            profile->setIsLoading(false);
        co_return Result<int>::failure(ready.message.value_or(QString()));
    }
    QString error;
    try {
        std::optional<Payments> method;
        // The list has at least one element here, because initPaymentAndPrices fails on an empty
        // one. A single method is used without asking.
        if (payments.size() < 2)
            method = payments.first();
        else
            method = co_await _showPaymentMethodSelector(profile);
        // A dismissed selector leaves no method, which ends as a success with nothing done.
        if (method)
            co_await _payOrderWithPayment(profile, *method);
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    if (profile)
        profile->setIsLoading(false);
    // Null means that nothing was thrown; an exception with an empty text would still be reported.
    if (!error.isNull()) {
        logError() << "payment failed:" << error;
        showSnack(error);
        co_return Result<int>::failure(error);
    }
    co_return Result<int>::success(0);
}

QCoro::Task<std::optional<Payments>> User::_showPaymentMethodSelector(QPointer<ProfileItem> profile) {
    QStringList names;
    for (const auto &p : payments)
        names << p.name;
    const QString title = appLocalizations().selectPayments();
    const QString text = QLatin1Char('[') + (profile ? profile->name() : QString()) + QLatin1Char(']');
    const auto answer = co_await m_paymentQuestion->ask(title, text, names);
    if (!answer)
        co_return std::nullopt;
    // The answer may be a method's name or its position in the list; both are accepted.
    if (answer->typeId() == QMetaType::QString) {
        for (const auto &p : payments)
            if (p.name == answer->toString())
                co_return p;
        co_return std::nullopt;
    }
    bool ok = false;
    const int index = answer->toInt(&ok);
    // With two methods the positions 0 and 1 are valid; 2, a negative number or something that is
    // not a number counts as no choice.
    if (!ok || index < 0 || index >= payments.size())
        co_return std::nullopt;
    co_return payments.at(index);
}

QCoro::Task<> User::_payOrderWithPayment(QPointer<ProfileItem> profile, Payments method) {
    if (!profile)
        co_return;
    profile->payment = method.name;
    // The core is stopped for the whole payment and recovered below on the failure path as well.
    if (globalState) {
        const auto stopped = co_await globalState->tryStopCore();
        Q_UNUSED(stopped);
    }
    // A handler cannot co_await, so the exception is set aside, the core is recovered, and only
    // then does the exception go on to payOrder.
    std::exception_ptr failure;
    try {
        if (!method.isStore) {
            _payWithExternal(*profile, method);
            const auto action = co_await _showConfirmDialog();
            // Cancelling or dismissing the dialog ends the payment without asking the service.
            if (action == CheckoutAction::refresh) {
                // False, so that an unpaid order does not lead back into payOrder and open the
                // payment again.
                const auto checked = co_await validateOrder(false, profile);
                Q_UNUSED(checked);
            }
        } else {
            co_await _payWithIAP(profile, method);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (globalState) {
        const auto recovered = co_await globalState->tryRecoverCore();
        Q_UNUSED(recovered);
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool User::_payWithExternal(ProfileItem &profile, const Payments &method) {
    const QUrl page(method.url);
    // The address comes from downloaded data: only web pages go to the browser.
    if (!isWebAddress(page))
        throw APPException(method.name + QLatin1Char(' ') + appLocalizations().paymentUnavailable());
    openInBrowser(paymentPageUrl(page, orderParameters(profile)));
    return true;
}

QCoro::Task<std::optional<CheckoutAction>> User::_showConfirmDialog() {
    const AppLocalizations &l = appLocalizations();
    const QString title = l.confirm();
    const QString text = l.billMayBeDelayed();
    // The order matters: position 0 is read as cancel and position 1 as refresh at the end of this
    // method.
    const QStringList options{l.unpaidCancel(), l.paidRefresh()};
    const auto answer = co_await m_confirmQuestion->ask(title, text, options);
    if (!answer)
        co_return std::nullopt;
    if (answer->typeId() == QMetaType::QString) {
        if (answer->toString() == QLatin1String("refresh"))
            co_return CheckoutAction::refresh;
        if (answer->toString() == QLatin1String("cancel"))
            co_return CheckoutAction::cancel;
        co_return std::nullopt;
    }
    // Numbers other than 1 count as cancel, as does an answer that does not convert, since toInt
    // gives 0 for it.
    co_return answer->toInt() == 1 ? CheckoutAction::refresh : CheckoutAction::cancel;
}

QCoro::Task<> User::_payWithIAP(QPointer<ProfileItem> profile, Payments method) {
    // Asked again because the store may have gone since _checkIAP listed it.
    if (!m_store || !co_await m_store->isAvailable())
        throw APPException(QStringLiteral("product empty"));
    if (!profile)
        co_return;
    // Copied because it is still needed after the product query, when the profile may no longer
    // exist.
    const QString planId = profile->pladID;
    QStringList ids;
    ids << planId;
    const QList<StoreProduct> products = co_await m_store->queryProductDetails(ids);
    if (products.isEmpty())
        throw APPException(method.name + QLatin1Char(' ') + appLocalizations().paymentUnavailable());
    // Entered before the purchase starts, so that an update arriving while buyConsumable is still
    // running finds its profile in _onOrder.
    pendingOrders.insert(planId, profile);
    auto completer = std::make_shared<Completion>();
    // Published before the purchase for the same reason. The local pointer keeps the completion
    // alive if the member is replaced or reset meanwhile.
    m_purchaseCompleter = completer;
    const bool accepted = co_await m_store->buyConsumable(products.first(), userId);
    Q_UNUSED(accepted);
    // The update may have come before buyConsumable returned; then there is nothing left to wait
    // for.
    if (!completer->isCompleted())
        co_await completer->wait();
    // Cleared only while it is still this purchase's completion, so that a later purchase keeps
    // its own.
    if (m_purchaseCompleter == completer)
        m_purchaseCompleter.reset();
}

// ---- Order check ----

QCoro::Task<QString> User::_validateOrder(QPointer<ProfileItem> profile) {
    const QString api = co_await getAPIAddress();
    // Finding the address can take several requests, so the profile is tested again before its
    // fields are read.
    if (!profile)
        throw APPException(QStringLiteral("the profile is gone"));
    const QUrl address = orderCheckUrl(QUrl(api), orderParameters(*profile));
    const HttpResponse response = co_await httpGet(address);
    co_return decodeOrderCheck(response.body);
}

QCoro::Task<Result<int>> User::validateOrder(bool payIfUnpaid, QPointer<ProfileItem> profile) {
    // Removes an earlier notice, so that what is shown afterwards belongs to this check.
    NoticeService::instance()->dismiss();
    if (!profile)
        co_return Result<int>::failure(QStringLiteral("the profile is gone"));
    profile->setIsLoading(true);
    QString error;
    bool paid = false;
    try {
        const QString content = co_await _validateOrder(profile);
        if (!profile)
            throw APPException(QStringLiteral("the profile is gone"));
        // Stored even when empty, so an unpaid answer clears content from an earlier check.
        profile->content = content;
        if (content.isEmpty()) {
            if (payIfUnpaid) {
                const auto paying = co_await payOrder(profile);
                Q_UNUSED(paying);
            } else {
                showSnack(appLocalizations().clickToCompleteOrder(), false, true);
            }
        } else {
            paid = true;
        }
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    if (!error.isNull())
        showSnack(error, false, true);
    // Done for success and failure alike, so the loading mark does not stay on after an error.
    if (profile) {
        profile->setIsLoading(false);
        profile->refreshUpdateTime();
    }
    if (globalState)
        globalState->notify();
    if (!error.isNull())
        co_return Result<int>::failure(error);
    // An unpaid order has an error type of its own, which lets a caller tell it from a check that
    // failed.
    if (!paid)
        co_return Result<int>::failure(appLocalizations().clickToCompleteOrder(), ErrorType::profileUnpay);
    if (globalState) {
        // The outcome of the update is not passed on: success here means that the order is paid.
        const auto updated = co_await globalState->updateProfile(profile);
        Q_UNUSED(updated);
    }
    co_return Result<int>::success(0);
}

// ---- Store purchases ----

void User::_initIAP() {
    // Dropped first, so that a repeated set-up does not connect twice and handle each update two
    // times.
    cancelPayment();
    if (!m_store)
        return;
    auto &subscription = purchaseSubscription();
    // With this as the context object, Qt also ends the connection when the User is destroyed.
    subscription << connect(
        m_store.get(), &StorePurchases::purchasesUpdated, this,
        [this](const QList<PurchaseUpdate> &updates) { _listenToPurchaseUpdated(updates); });
    subscription << connect(m_store.get(), &StorePurchases::streamDone, this, [] { cancelPayment(); });
    subscription << connect(m_store.get(), &StorePurchases::streamError, this,
                            [](const QString &message) { logError() << "store updates:" << message; });
}

void User::_listenToPurchaseUpdated(const QList<PurchaseUpdate> &updates) {
    // Each update is handled as its own task; they run side by side.
    for (const PurchaseUpdate &update : updates)
        _handlePurchaseUpdate(update);
}

// Takes the update by value, because the task outlives the list that came with the signal.
QCoro::Task<> User::_handlePurchaseUpdate(PurchaseUpdate update) {
    try {
        if (update.pendingCompletePurchase && m_store)
            co_await m_store->completePurchase(update);
        switch (update.status) {
        case PurchaseUpdate::Status::purchased:
            co_await _onOrder(update, false);
            break;
        case PurchaseUpdate::Status::error:
            showSnack(update.errorMessage);
            break;
        case PurchaseUpdate::Status::restored:
            co_await _onOrder(update, true);
            break;
        case PurchaseUpdate::Status::pending:
        case PurchaseUpdate::Status::canceled:
            break;
        }
    } catch (const std::exception &e) {
        logError() << "purchase update failed:" << exceptionText(e);
    }
    // Placed after the handler, so _payWithIAP is released even when the order check threw. For a
    // purchase this comes after _onOrder, so the core stays stopped until the check is over.
    // Pending and restored updates do not end the wait.
    if (m_purchaseCompleter && !m_purchaseCompleter->isCompleted()) {
        if (update.status == PurchaseUpdate::Status::purchased ||
            update.status == PurchaseUpdate::Status::error ||
            update.status == PurchaseUpdate::Status::canceled)
            m_purchaseCompleter->complete();
    }
}

QCoro::Task<> User::_onOrder(PurchaseUpdate update, bool restored) {
    if (!globalState)
        co_return;
    ProfileFields fields;
    fields.id = update.transactionId.value_or(QString());
    // Made in advance for an order without a waiting profile; if one is found, this object is
    // freed on return.
    auto fresh =
        std::make_unique<ProfileItem>(QString(), QString(), ProfileContentType::remote, std::move(fields));
    // Points to the same object after fresh is moved into the global state, so it can be used past
    // addProfile.
    QPointer<ProfileItem> chosen = fresh.get();
    bool add = true;
    if (restored) {
        // A restored purchase without a transaction cannot be matched and is added as a new
        // profile.
        if (update.transactionId)
            for (ProfileItem *p : globalState->allProfile())
                if (p->id() == *update.transactionId)
                    co_return; // the order is already known
    } else {
        const auto pending = pendingOrders.find(update.productId);
        if (pending != pendingOrders.end()) {
            const QPointer<ProfileItem> waiting = pending.value();
            // The entry is used up even if the profile is gone or already paid, so a later
            // purchase of the same product does not pick it up.
            pendingOrders.erase(pending);
            // A profile that is already paid keeps its content; the new purchase then gets a
            // profile of its own.
            if (waiting && !waiting->isPaid()) {
                chosen = waiting;
                add = false;
            }
        }
    }
    // The profile's identifier cannot change once made, so a pending profile keeps
    // its order number; the store's transaction travels in the receipt.
    chosen->iapData = update.verificationData;
    chosen->pladID = update.productId;
    // Added after the receipt and the plan are filled in, so the global state does not receive it
    // half made.
    if (add)
        globalState->addProfile(std::move(fresh));
    globalState->notify();
    // False, because the store has already taken the payment: an unpaid answer must not start
    // another one.
    const auto checked = co_await validateOrder(false, chosen);
    Q_UNUSED(checked);
}

} // namespace ardo
