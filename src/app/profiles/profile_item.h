// One profile: a remote subscription or a local node document, with its JSON form
// (stored inside the preference document) and the predicates the collection uses.
#pragma once

#include "base/ojson.h"
#include "base/shared_json.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace ardo {

struct HttpResponse;
struct ProfileRes;

// Stored by index; the order is part of the document format.
enum class ProfileType { singBox, clash, clashMeta, v2rayN, unknow };
enum class ProfileContentType { local, remote };
enum class ProfileRunType { defaultTemplate, orginal };

struct ProfileFields {
    QString data;
    ojson nodes = ojson::array();
    ProfileType profileType = ProfileType::unknow;
    ProfileRunType profileRunType = ProfileRunType::defaultTemplate;
    QString id;
    QString pladID;
    QString userID;
    QString iapData;
    QString payment;
    std::optional<QDateTime> lastUpdate; // absent: now
    qint64 updateInterval = 0;           // hours; 0 never refresh
    qint64 total = 0;
    qint64 used = 0;
    qint64 expiredDate = 0; // seconds since the epoch; 0 no expiry
    QString webUrl;
};

class ProfileItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)

public:
    ProfileItem(QString content, QString name, ProfileContentType contentType, ProfileFields fields = {},
                QObject *parent = nullptr);

    // Throws std::exception (nlohmann type errors or APPException) on a missing or
    // mistyped member; "pladID" may be missing or null.
    static std::unique_ptr<ProfileItem> fromJson(const ojson &json);
    ojson toJson() const;
    // The two large members (the subscription's text and its nodes), shared rather
    // than copied, for a save that turns them into text on another thread.
    struct LargeParts {
        QString data;
        std::shared_ptr<const ojson> nodes;
    };
    // The document with the large members left null, in their places; `large` takes
    // them. fillLargeParts puts them in as toJson() writes them.
    ojson toJson(LargeParts &large) const;
    static void fillLargeParts(ojson &profile, const LargeParts &large);

    bool isPaid() const { return !content.isEmpty(); }
    bool isFree() const { return lastPlanSegment() == QLatin1String("0"); }
    bool isCustom() const { return lastPlanSegment() == QLatin1String("-1"); }
    bool isNeedUpdate(const QDateTime &now = QDateTime::currentDateTime()) const;
    bool isTimeout(const QDateTime &now = QDateTime::currentDateTime()) const;
    void refreshUpdateTime() { lastUpdate = QDateTime::currentDateTime(); }
    // Refreshes the profile: a local one parses its node document; a remote one
    // downloads its subscription (through httpGet), reads the response headers and
    // parses the body. Throws APPException with a localised message ("[name] Network
    // Failed.", "Failed to parse subscription.", or "profile is empty."), except for a
    // silent remote refresh, which swallows every failure. Values already changed
    // stay changed. The caller keeps the profile alive until the task completes.
    QCoro::Task<> update(bool isSilence = false, QString language = QStringLiteral("cn"));

    // The subscription response headers: quota figures, web page, refresh interval,
    // and the name of a nameless profile. Throws APPException with the localised parse
    // failure when a quota figure is not an integer (figures read before it stay).
    void applyResponseHeaders(const HttpResponse &response);

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading);

    QString content;
    QString data;
    SharedJson nodes;
    ProfileType profileType;
    ProfileContentType profileContentType;
    ProfileRunType profileRunType;
    QString pladID;
    QString userID;
    QString iapData;
    QString payment;
    std::optional<QDateTime> lastUpdate;
    qint64 updateInterval;
    qint64 total;
    qint64 used;
    qint64 expiredDate;
    QString webUrl;
    // Members of a stored profile that this version does not know, written back as
    // they were.
    ojson otherMembers = ojson::object();
    std::function<void(bool)> loadingListener;

Q_SIGNALS:
    void changed();

private:
    QString lastPlanSegment() const;
    void applyParsed(ProfileRes parsed);

    QString m_id;
    QString m_name;
    bool m_isLoading = false;
};

// Date-times are written as local ISO-8601 text with milliseconds.
QString isoDateTime(const QDateTime &dt);

} // namespace ardo
