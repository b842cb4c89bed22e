// The single state store: settings, profiles, the mirror of the core's status, node
// lists and traffic counters. It persists itself as one JSON document under the
// preference key "GlobalProvider"; the control-API secret lives in the credential
// store instead.
#pragma once

#include "base/simple_mutex.h"
#include "base/types.h"
#include "core/core_handler.h"
#include "core/node_item.h"
#include "profiles/profile_item.h"
#include "profiles/template.h"
#include "service/user.h"
#include "state/pending_question.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace ardo {

// The stored document's text, read with the bounded reader (nesting is limited, so a
// document broken on disk cannot overflow the stack). Throws parser::ParseError when
// it cannot be read.
ojson readPreferenceDocument(const QByteArray &text);

class GlobalProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Display-only state.
    Q_PROPERTY(
        bool isLoadingProfile READ isLoadingProfile WRITE setIsLoadingProfile NOTIFY isLoadingProfileChanged)
    Q_PROPERTY(bool isShopping READ isShopping WRITE setIsShopping NOTIFY isShoppingChanged)
    Q_PROPERTY(bool isUpdatingAllProfile READ isUpdatingAllProfile NOTIFY isUpdatingAllProfileChanged)
    Q_PROPERTY(ardo::CoreStatus coreStatus READ coreStatus NOTIFY coreStatusChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(int screenIndex READ screenIndex WRITE setScreenIndex NOTIFY screenIndexChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(double uploadTotal READ uploadTotalForQml NOTIFY trafficDataChanged)
    Q_PROPERTY(double downloadTotal READ downloadTotalForQml NOTIFY trafficDataChanged)
    Q_PROPERTY(double memory READ memoryForQml NOTIFY trafficDataChanged)
    Q_PROPERTY(double connections READ connectionsForQml NOTIFY trafficDataChanged)
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY initializedChanged)
    Q_PROPERTY(bool preferenceLoaded READ isPreferenceLoaded NOTIFY preferenceLoadedChanged)
    Q_PROPERTY(ardo::PendingQuestion *consentQuestion READ consentQuestion CONSTANT)
    Q_PROPERTY(ardo::User *userAPI READ userApiObject CONSTANT)
    Q_PROPERTY(QString selectedNodeName READ selectedNodeName NOTIFY selectedNodeChanged)
    Q_PROPERTY(QString selectedNodeNow READ selectedNodeNow NOTIFY selectedNodeChanged)
    Q_PROPERTY(int allNodesCount READ allNodesCount NOTIFY proxyNodesChanged)

    // Saved settings.
    Q_PROPERTY(bool enabledMixed READ enabledMixed WRITE setEnabledMixed NOTIFY enabledMixedChanged)
    Q_PROPERTY(bool enabledTun READ enabledTun WRITE setEnabledTun NOTIFY enabledTunChanged)
    Q_PROPERTY(bool filterTimeout READ filterTimeout WRITE setFilterTimeout NOTIFY filterTimeoutChanged)
    Q_PROPERTY(
        bool sortNodesByDelay READ sortNodesByDelay WRITE setSortNodesByDelay NOTIFY sortNodesByDelayChanged)
    Q_PROPERTY(bool proxyIpv6 READ proxyIpv6 WRITE setProxyIpv6 NOTIFY proxyIpv6Changed)
    Q_PROPERTY(bool agreePrivacyPolicy READ agreePrivacyPolicy WRITE setAgreePrivacyPolicy NOTIFY
                   agreePrivacyPolicyChanged)
    Q_PROPERTY(bool useDarkMode READ useDarkMode WRITE setUseDarkMode NOTIFY useDarkModeChanged)
    Q_PROPERTY(
        QString usingProfileId READ usingProfileId WRITE setUsingProfileId NOTIFY usingProfileIdChanged)
    Q_PROPERTY(QString tunMode READ tunMode WRITE setTunMode NOTIFY tunModeChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString region READ region NOTIFY regionChanged)
    Q_PROPERTY(int mixedPort READ mixedPort WRITE setMixedPortDisplay NOTIFY mixedPortChanged)
    Q_PROPERTY(int clashApiPort READ clashApiPort NOTIFY clashApiPortChanged)
    Q_PROPERTY(int directAPIPort READ directAPIPort NOTIFY directAPIPortChanged)
    Q_PROPERTY(ardo::IPRoute ipRoute READ ipRoute WRITE setIpRoute NOTIFY ipRouteChanged)
    Q_PROPERTY(ardo::ClashModeType routeType READ routeType WRITE setRouteType NOTIFY routeTypeChanged)

public:
    struct Options {
        bool startInit = true; // construction starts init, as at program start
    };

    // Tests and ardoctl make their own stores; the program uses instance().
    explicit GlobalProvider(Options options, QObject *parent = nullptr);
    ~GlobalProvider() override;

    // The process-wide store, created on first use.
    static GlobalProvider *instance();
    // For tests and tools only: makes `store` the process-wide store (for example one
    // built without its start-up and filled with fixture data). Must be called before
    // the first instance(); answers false, and changes nothing, when that has happened.
    static bool installInstance(GlobalProvider *store);
    // QML's singleton is instance(). The QML engine constructs a singleton itself when
    // the class is default-constructible, so there is no public default constructor.
    static GlobalProvider *create(QQmlEngine *, QJSEngine *);

    static constexpr const char *preferenceKey = "GlobalProvider";

    QCoro::Task<> init();
    void notify();
    QCoro::Task<> savePreference();
    QCoro::Task<> tryLoadPreference();
    void readVersion();
    // The document as saved. With `large`, each readable profile's subscription text
    // and nodes are left null and collected there instead (ProfileItem::LargeParts).
    ojson toJson(std::vector<ProfileItem::LargeParts> *large = nullptr) const;
    ProfileItem *getProfileItemById(const QString &id) const;

    // Display-only fields.
    bool isLoadingProfile() const { return m_isLoadingProfile; }
    void setIsLoadingProfile(bool v);
    bool isShopping() const { return m_isShopping; }
    void setIsShopping(bool v);
    bool isUpdatingAllProfile() const { return m_isUpdatingAllProfile; }
    CoreStatus coreStatus() const { return m_coreStatus; }
    void setCoreStatus(CoreStatus v);
    int elapsedSeconds() const { return m_elapsedSeconds; }
    void setElapsedSeconds(int v);
    // A Screen value; an int so that QML and tests may assign plain numbers too.
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int v);
    QString version() const { return m_version; }
    const TrafficData &trafficData() const { return m_trafficData; }
    void setTrafficData(const TrafficData &v);
    qint64 uploadTotal() const { return m_trafficData.uploadTotal; }
    qint64 downloadTotal() const { return m_trafficData.downloadTotal; }
    qint64 memory() const { return m_trafficData.memory; }
    qint64 connections() const { return m_trafficData.connections; }
    // QML's numbers are doubles: exact for any count below 2^53.
    double uploadTotalForQml() const { return double(uploadTotal()); }
    double downloadTotalForQml() const { return double(downloadTotal()); }
    double memoryForQml() const { return double(memory()); }
    double connectionsForQml() const { return double(connections()); }
    const QList<NodeItem> &proxyNodes() const { return m_proxyNodes; }
    void setProxyNodes(QList<NodeItem> v);
    QList<NodeItem> allNodes;
    std::optional<NodeItem> selectedNode;
    bool isInitialized() const { return m_initialized; }
    // The stored document has been applied (or there was none): until then the store
    // holds defaults, and connecting waits for it. A store built without its start-up
    // has nothing to load and counts as loaded.
    bool isPreferenceLoaded() const { return m_preferenceLoaded; }
    // The core handler has its address and secret, so connecting can begin; the rest of
    // the start-up (the check for a core left running, the service client) goes on.
    bool isCoreHandlerReady() const { return m_coreHandlerReady; }

    // Saving setters: assign, then notify (observers rebuild, the document is saved).
    bool enabledMixed() const { return m_enabledMixed; }
    void setEnabledMixed(bool v);
    bool enabledTun() const { return m_enabledTun; }
    void setEnabledTun(bool v);
    bool filterTimeout() const { return m_filterTimeout; }
    void setFilterTimeout(bool v);
    bool sortNodesByDelay() const { return m_sortNodesByDelay; }
    void setSortNodesByDelay(bool v);
    bool proxyIpv6() const { return m_proxyIpv6; }
    void setProxyIpv6(bool v);
    bool agreePrivacyPolicy() const { return m_agreePrivacyPolicy; }
    void setAgreePrivacyPolicy(bool v);
    bool useDarkMode() const { return m_useDarkMode; }
    void setUseDarkMode(bool v);
    QString usingProfileId() const { return m_usingProfileId; }
    void setUsingProfileId(const QString &v);
    QString tunMode() const { return m_tunMode; }
    void setTunMode(const QString &v);
    QString language() const { return m_language; }
    void setLanguage(const QString &v);
    QString region() const { return m_region; }
    int mixedPort() const { return m_mixedPort; }
    void setMixedPortDisplay(int v); // display-only property setter
    void setMixedPort(int v);        // assigns and saves without telling observers
    int clashApiPort() const { return m_clashApiPort; }
    void setClashApiPort(int v);
    QString clashApiPwd() const { return m_clashApiPwd; }
    void setClashApiPwd(const QString &v);
    int directAPIPort() const { return m_directAPIPort; }
    void setDirectAPIPort(int v);
    IPRoute ipRoute() const { return m_ipRoute; }
    void setIpRoute(IPRoute v);
    ClashModeType routeType() const { return m_routeType; }
    void setRouteType(ClashModeType v);

    // The profile collection, in the user's order. The store owns the items.
    const std::vector<ProfileItem *> &allProfile() const { return m_allProfile; }
    void replaceAllProfile(std::vector<std::unique_ptr<ProfileItem>> profiles);
    ProfileItem *usingProfile() const { return m_usingProfile; }
    // Set by the shop when it adds a bought plan; the Profiles page scrolls to it.
    QPointer<ProfileItem> profileToReveal;
    void setProfileToReveal(ProfileItem *profile);

    SimpleMutex nodeMutex;

    // Connecting and disconnecting.
    QCoro::Task<Result<int>> enable();
    QCoro::Task<Result<int>> restartCore();
    QCoro::Task<Result<int>> stopCore();
    QCoro::Task<Result<int>> quit();
    QCoro::Task<bool> requiredVPNPermission();
    QCoro::Task<Result<int>> tryStopCore();
    QCoro::Task<Result<int>> tryRecoverCore();
    // The consent dialog shown before the tunnel profile is first installed: answered
    // with true (Agree), false (Cancel) or dismissed.
    PendingQuestion *consentQuestion() const { return m_consentQuestion; }

    // The profile collection.
    void addProfile(std::unique_ptr<ProfileItem> profile);
    void removeProfile(const QString &id);
    QCoro::Task<Result<int>> updateProfile(QPointer<ProfileItem> profile, bool slience = false);
    QCoro::Task<> updateAllProfile();

    // The node list and routing mode.
    QCoro::Task<> filterNodes();
    QCoro::Task<Result<int>> switchNode(NodeItem node);
    QCoro::Task<Result<int>> updateSingleDelay(QString name);
    QCoro::Task<Result<int>> updateAllDelay();
    QCoro::Task<> changeRouteMode(ClashModeType mode);
    QString selectedNodeName() const { return selectedNode ? selectedNode->name : QString(); }
    QString selectedNodeNow() const { return selectedNode ? selectedNode->now : QString(); }
    int allNodesCount() const { return static_cast<int>(allNodes.size()); }
    void setSelectedNode(const NodeItem &node);

    // Set once by init; lives for the process.
    CoreHandler *coreHandler = nullptr;
    // The service client exists from construction, so that the pages can bind to its
    // questions at once; init initialises it after the core handler.
    User *userAPI = nullptr;
    User *userApiObject() const { return userAPI; }
    // The runner init hands to the core handler (tests and ardoctl may replace it first).
    std::shared_ptr<CoreRunner> coreRunner;

Q_SIGNALS:
    // "Rebuild": something in the store changed; per-field signals say what.
    void changed();
    void initializedChanged();
    void preferenceLoadedChanged();
    void coreHandlerReady();
    void isLoadingProfileChanged();
    void isShoppingChanged();
    void isUpdatingAllProfileChanged();
    void coreStatusChanged();
    void elapsedSecondsChanged();
    void screenIndexChanged();
    void versionChanged();
    void trafficDataChanged();
    void proxyNodesChanged();
    void enabledMixedChanged();
    void enabledTunChanged();
    void filterTimeoutChanged();
    void sortNodesByDelayChanged();
    void proxyIpv6Changed();
    void agreePrivacyPolicyChanged();
    void useDarkModeChanged();
    void usingProfileIdChanged();
    void tunModeChanged();
    void languageChanged();
    void regionChanged();
    void mixedPortChanged();
    void clashApiPortChanged();
    void directAPIPortChanged();
    void ipRouteChanged();
    void routeTypeChanged();
    void allProfileChanged();
    void selectedNodeChanged();
    void profileToRevealChanged();
    // A saved document reached the preference store (tests and diagnostics).
    void preferenceSaved();

private:
    // The Nodes page exists only while the core runs; otherwise Home is shown.
    void fallBackFromNodes();
    void emitAllFieldSignals();
    void applyLoadedDocument(const ojson &doc);
    // Copies a document that cannot be read next to the preference file (owner only,
    // the time in its name) and answers its path, or empty when that failed.
    QString keepUnreadableDocument(const QString &text) const;
    QCoro::Task<> runInit();
    QCoro::Task<> initCoreHandler(); // ports, secret, then the handler's own init
    void nodesChangedInPlace();

    bool m_isLoadingProfile = false;
    bool m_isShopping = false;
    bool m_isUpdatingAllProfile = false;
    CoreStatus m_coreStatus = CoreStatus::stopped;
    QList<NodeItem> m_proxyNodes;
    std::vector<ProfileItem *> m_allProfile;
    TrafficData m_trafficData{23234234, 123123, 3213, 4};
    int m_elapsedSeconds = 0;
    int m_screenIndex = 0;
    QString m_version = QStringLiteral("other");
    bool m_enabledMixed = true;
    bool m_enabledTun = false;
    bool m_filterTimeout = false;
    bool m_sortNodesByDelay = false;
    bool m_proxyIpv6 = false;
    bool m_agreePrivacyPolicy = false;
    bool m_useDarkMode = false;
    QString m_usingProfileId;
    QString m_language;
    IPRoute m_ipRoute = IPRoute::localDNS;
    QString m_tunMode = QStringLiteral("real-ip");
    QString m_region = QStringLiteral("cn");
    ClashModeType m_routeType = ClashModeType::rules;
    int m_mixedPort = kMixedInboundPort;
    int m_clashApiPort = 0;
    QString m_clashApiPwd;
    int m_directAPIPort = 0;
    ProfileItem *m_usingProfile = nullptr;
    bool m_initialized = false;
    bool m_preferenceLoaded = false; // the stored document and the credential store's secret are in
    bool m_documentApplied = false;  // the stored document is in: saves may write
    quint64 m_nodeListEpoch = 0;     // advanced by every stop; older node lists are dropped
    bool m_coreHandlerReady = false;
    std::optional<QString> m_storedSecret; // what the credential store holds
    // The stored document's members besides the profiles (members of other versions
    // included), and the profiles this version cannot read: written back unchanged.
    ojson m_otherMembers = ojson::object();
    std::vector<ojson> m_unreadableProfiles;
    bool m_savingRefused = false; // an unreadable document could not be copied aside
    PendingQuestion *m_consentQuestion;
};

} // namespace ardo
