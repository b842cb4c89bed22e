#include "profiles/profile_item.h"

#include "base/json_members.h"
#include "base/logger.h"
#include "base/types.h"
#include "base/utils.h"
#include "l10n/app_localizations.h"
#include "net/http_get.h"
#include "profiles/parser/profile_parser.h"
#include "profiles/subscription_headers.h"

#include <QPointer>

#include <QStringDecoder>
#include <algorithm>
#include <array>

#include <limits>

namespace ardo {

ProfileItem::ProfileItem(QString content_, QString name, ProfileContentType contentType, ProfileFields f,
                         QObject *parent)
    : QObject(parent)
    , content(std::move(content_))
    , data(std::move(f.data))
    , nodes(std::move(f.nodes))
    , profileType(f.profileType)
    , profileContentType(contentType)
    , profileRunType(f.profileRunType)
    , pladID(std::move(f.pladID))
    , userID(std::move(f.userID))
    , iapData(std::move(f.iapData))
    , payment(std::move(f.payment))
    , lastUpdate(f.lastUpdate ? f.lastUpdate : std::optional<QDateTime>(QDateTime::currentDateTime()))
    , updateInterval(f.updateInterval)
    , total(f.total)
    , used(f.used)
    , expiredDate(f.expiredDate)
    , webUrl(std::move(f.webUrl))
    , m_id(std::move(f.id))
    , m_name(std::move(name)) {
    if (m_id.isEmpty()) {
        m_id = uuidWithoutBash();
        // A free plan's profile is identified by its user, so buying it again replaces it.
        if (isFree())
            m_id = userID;
    }
}

QString ProfileItem::lastPlanSegment() const {
    if (pladID.isEmpty())
        return {};
    return pladID.split(QLatin1Char('.')).last();
}

bool ProfileItem::isNeedUpdate(const QDateTime &now) const {
    if (!lastUpdate)
        return true;
    if (updateInterval == 0)
        return false;
    const qint64 minutes = lastUpdate->secsTo(now) / 60;
    // The interval (hours) comes from a server header; hours * 60 must not overflow.
    if (updateInterval > std::numeric_limits<qint64>::max() / 60)
        return false;
    return minutes > updateInterval * 60;
}

bool ProfileItem::isTimeout(const QDateTime &now) const {
    if (expiredDate != 0) {
        const QDateTime expiry = QDateTime::fromSecsSinceEpoch(expiredDate);
        if (expiry.secsTo(now) >= 1)
            return true;
    }
    return used >= total;
}

void ProfileItem::setName(const QString &name) {
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void ProfileItem::setIsLoading(bool loading) {
    m_isLoading = loading;
    if (loadingListener)
        loadingListener(loading);
    Q_EMIT changed();
}

void ProfileItem::applyResponseHeaders(const HttpResponse &response) {
    if (const auto value = response.header("subscription-userinfo")) {
        SubscriptionFigures figures;
        const auto badKey = readSubscriptionUserinfo(headerText(*value), figures);
        total = figures.total;
        used = figures.used;
        expiredDate = figures.expiredDate;
        if (badKey) {
            logError() << "subscription-userinfo: the value of" << *badKey << "is not an integer";
            throw APPException(appLocalizations().failedToParseSubscription());
        }
    }
    if (const auto value = response.header("profile-web-page-url")) {
        webUrl.clear();
        if (const auto url = parseWebPageUrl(headerText(*value)))
            webUrl = *url;
        else
            logError() << "profile-web-page-url is not a web address; ignored";
    }
    if (const auto value = response.header("profile-update-interval")) {
        updateInterval = 0;
        if (const auto hours = parseUpdateInterval(headerText(*value)))
            updateInterval = *hours;
        else
            logError() << "profile-update-interval is not a number of hours; ignored";
    }
    if (m_name.isEmpty()) {
        if (const auto value = response.header("content-disposition"))
            setName(fileNameFromContentDisposition(headerText(*value)));
        if (m_name.isEmpty())
            setName(QStringLiteral("Unknow"));
    }
}

void ProfileItem::applyParsed(ProfileRes parsed) {
    nodes = std::move(parsed.outbounds);
    profileType = parsed.profileType;
}

QCoro::Task<> ProfileItem::update(bool isSilence, QString language) {
    logInfo() << "updating profile:" << m_name;
    // A failed attempt counts as an attempt too.
    refreshUpdateTime();

    if (profileContentType == ProfileContentType::local) {
        applyParsed(tryParseOutbound(content.toUtf8()));
        Q_EMIT changed();
        co_return;
    }

    const QPointer<ProfileItem> self(this);
    if (!isSilence)
        setIsLoading(true);
    try {
        if (!isPaid())
            throw APPException(QStringLiteral("profile is empty."));

        std::optional<HttpResponse> response;
        bool networkFailed = false;
        try {
            response =
                co_await httpGet(QUrl(content), subscriptionRequestHeaders(language), BodyKind::subscription);
        } catch (const std::exception &e) {
            logError() << "subscription download failed:" << exceptionText(e);
            networkFailed = true;
        }
        if (!self)
            co_return;
        if (networkFailed)
            throw APPException(QStringLiteral("[%1] %2").arg(m_name, appLocalizations().networkFailed()));

        // An error page is no subscription: what is stored stays as it was.
        if (response->statusCode < 200 || response->statusCode > 299)
            throw APPException(QStringLiteral("[%1] %2").arg(m_name, appLocalizations().networkFailed()));
        // Subscriptions are UTF-8; stray bytes become U+FFFD instead of failing here,
        // and the parser sees exactly the text that is stored.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(response->body);
        // Parsed first: the stored text, nodes and header figures are replaced only by
        // an answer that parses.
        ProfileRes parsed = tryParseOutbound(text.toUtf8());
        applyResponseHeaders(*response);
        data = std::move(text);
        applyParsed(std::move(parsed));
    } catch (const std::exception &e) {
        if (isSilence) {
            logError() << "silent refresh failed:" << exceptionText(e);
            Q_EMIT changed(); // the attempt's time is new
            co_return;
        }
        setIsLoading(false);
        throw;
    }
    // Cards show the new figures as soon as the refresh ends, silent or not.
    if (!isSilence)
        setIsLoading(false);
    else
        Q_EMIT changed();
}

namespace {

template <typename E> E enumAt(const ojson &j, const char *key, int count) {
    return static_cast<E>(json::requiredInteger(j, key, 0, count - 1));
}

} // namespace

QString isoDateTime(const QDateTime &dt) {
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::unique_ptr<ProfileItem> ProfileItem::fromJson(const ojson &j) {
    if (!j.is_object())
        throw APPException(QStringLiteral("profile is not an object"));
    // What makes a profile: its id, where its nodes come from and what kind it is.
    // Enumerations out of range are values of another version: the profile is then
    // not guessed at (the caller keeps it as it was).
    ProfileFields f;
    f.id = json::requiredText(j, "id");
    const QString content = json::requiredText(j, "content");
    const auto contentType = enumAt<ProfileContentType>(j, "profileContentType", 2);
    if (j.contains("profileType"))
        f.profileType = enumAt<ProfileType>(j, "profileType", 5);
    if (j.contains("profileRunType"))
        f.profileRunType = enumAt<ProfileRunType>(j, "profileRunType", 2);

    // Every other member is optional: absent or of another type in a document of
    // another version, it keeps its default.
    const QString name = json::textOr(j, "name");
    f.pladID = json::textOr(j, "pladID");
    f.iapData = json::textOr(j, "iapData");
    f.payment = json::textOr(j, "payment");
    f.data = json::textOr(j, "data");
    f.webUrl = json::textOr(j, "webUrl");
    json::readOrKeepDefault("lastUpdate", [&] {
        if (const auto last = json::optionalText(j, "lastUpdate")) {
            const QDateTime lastUpdate = QDateTime::fromString(*last, Qt::ISODateWithMs);
            if (!lastUpdate.isValid())
                throw APPException(QStringLiteral("not a date-time"));
            f.lastUpdate = lastUpdate;
        }
    });
    json::readOrKeepDefault("total", [&] { f.total = json::optionalInteger(j, "total").value_or(0); });
    json::readOrKeepDefault("used", [&] { f.used = json::optionalInteger(j, "used").value_or(0); });
    json::readOrKeepDefault("expiredDate",
                            [&] { f.expiredDate = json::optionalInteger(j, "expiredDate").value_or(0); });
    json::readOrKeepDefault(
        "updateInterval", [&] { f.updateInterval = json::optionalInteger(j, "updateInterval").value_or(0); });
    // The parsed nodes are a cache of the subscription: a broken one is rebuilt at the
    // next refresh.
    json::readOrKeepDefault("nodes", [&] {
        if (const auto text = json::optionalText(j, "nodes")) {
            ojson nodes = ojson::parse(text->toStdString());
            if (!nodes.is_array())
                throw APPException(QStringLiteral("not a list"));
            f.nodes = std::move(nodes);
        }
    });
    auto profile = std::make_unique<ProfileItem>(content, name, contentType, std::move(f));
    // Members of other versions stay, written back by toJson; this version's own
    // members are the ones a blank profile writes.
    static const ojson ownMembers = ProfileItem(QString(), QString(), ProfileContentType::remote).toJson();
    for (const auto &[key, value] : j.items())
        if (!ownMembers.contains(key))
            profile->otherMembers[key] = value;
    return profile;
}

ojson ProfileItem::toJson() const {
    LargeParts large;
    ojson j = toJson(large);
    fillLargeParts(j, large);
    return j;
}

void ProfileItem::fillLargeParts(ojson &profile, const LargeParts &large) {
    profile["data"] = large.data.toStdString();
    profile["nodes"] = large.nodes->dump(-1, ' ', false, ojson::error_handler_t::replace);
}

ojson ProfileItem::toJson(LargeParts &large) const {
    // Members of other versions first, as they were read; this version's own after.
    ojson j = otherMembers.is_object() ? otherMembers : ojson::object();
    j["id"] = m_id.toStdString();
    j["pladID"] = pladID.toStdString();
    j["iapData"] = iapData.toStdString();
    j["payment"] = payment.toStdString();
    j["lastUpdate"] = isoDateTime(lastUpdate.value_or(QDateTime::currentDateTime())).toStdString();
    j["name"] = m_name.toStdString();
    j["data"] = nullptr; // filled in by fillLargeParts, in this place
    large.data = data;
    j["profileType"] = static_cast<int>(profileType);
    j["profileRunType"] = static_cast<int>(profileRunType);
    j["profileContentType"] = static_cast<int>(profileContentType);
    j["content"] = content.toStdString();
    j["total"] = total;
    j["nodes"] = nullptr;
    large.nodes = nodes.share();
    j["used"] = used;
    j["webUrl"] = webUrl.toStdString();
    j["expiredDate"] = expiredDate;
    j["updateInterval"] = updateInterval;
    return j;
}

} // namespace ardo
