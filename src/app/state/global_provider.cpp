#include "state/global_provider.h"

#include "base/constants.h"
#include "base/json_members.h"
#include "base/logger.h"
#include "base/utils.h"
#include "l10n/app_localizations.h"
#include "platform/preference_store.h"
#include "platform/secret_store.h"
#include "profiles/parser/tree_reader.h"
#include "service/device_identity.h"
#include "state/notice_service.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QQmlEngine>

#include <algorithm>
#include <array>
#include <utility>

namespace ardo {

namespace {

bool platformIsDark() {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Assigns a field and emits its signal only when the value really changed.
template <typename T, typename Signal>
bool assign(GlobalProvider *self, T &field, const T &value, Signal signal) {
    if (field == value)
        return false;
    field = value;
    Q_EMIT(self->*signal)();
    return true;
}

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void readBool(const ojson &doc, const char *key, bool &field) {
    json::readOrKeepDefault(key, [&] {
        if (const auto v = json::optionalBool(doc, key))
            field = *v;
    });
}

void readString(const ojson &doc, const char *key, QString &field) {
    json::readOrKeepDefault(key, [&] {
        if (auto v = json::optionalText(doc, key))
            field = std::move(*v);
    });
}

void readInt(const ojson &doc, const char *key, int &field) {
    json::readOrKeepDefault(key, [&] {
        if (const auto v = json::optionalInteger(doc, key, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()))
            field = static_cast<int>(*v);
    });
}

template <typename E, typename Decode>
void readIndex(const ojson &doc, const char *key, E &field, Decode decode) {
    json::readOrKeepDefault(key, [&] {
        if (const auto v = json::optionalInteger(doc, key)) {
            const auto value = decode(*v);
            if (!value)
                throw LoadError(std::string(key) + " is out of range");
            field = *value;
        }
    });
}

} // namespace

GlobalProvider::GlobalProvider(Options options, QObject *parent)
    : QObject(parent)
    , m_useDarkMode(platformIsDark())
    , m_consentQuestion(new PendingQuestion(this)) {
    userAPI = new User(nullptr, this); // no platform store on this system
    m_language = QLocale::system().name();
    setCurrentLanguage(m_language);
    connect(this, &GlobalProvider::coreStatusChanged, this, &GlobalProvider::fallBackFromNodes);
    connect(this, &GlobalProvider::screenIndexChanged, this, &GlobalProvider::fallBackFromNodes);
    m_preferenceLoaded = !options.startInit;
    m_documentApplied = m_preferenceLoaded;
    if (options.startInit)
        init();
}

GlobalProvider::~GlobalProvider() = default;

namespace {
GlobalProvider *g_installedStore = nullptr;
bool g_instanceUsed = false;
} // namespace

GlobalProvider *GlobalProvider::instance() {
    g_instanceUsed = true;
    static auto *store = g_installedStore ? g_installedStore : new GlobalProvider(Options{});
    return store;
}

bool GlobalProvider::installInstance(GlobalProvider *store) {
    if (g_instanceUsed || !store)
        return false;
    g_installedStore = store;
    return true;
}

GlobalProvider *GlobalProvider::create(QQmlEngine *, QJSEngine *) {
    auto *store = instance();
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

QCoro::Task<> GlobalProvider::init() {
    try {
        co_await runInit();
    } catch (const std::exception &e) {
        // A failed step stops the sequence; later steps do not run.
        logError() << "start-up stopped:" << exceptionText(e);
    }
}

QCoro::Task<> GlobalProvider::runInit() {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    // Step 1 (device information and identifier) arrives with the device-identity code.
    logDeviceIdentity();
    // From here until the document is applied, a connect waits for it.
    m_documentApplied = false;
    if (std::exchange(m_preferenceLoaded, false))
        Q_EMIT preferenceLoadedChanged();
    co_await tryLoadPreference();
    if (!self)
        co_return;
    readVersion();

    coreHandler = new CoreHandler(
        [this](CoreStatus n) {
            logInfo() << toText(n);
            setCoreStatus(n);
        },
        [this](const QList<NodeItem> &n) {
            allNodes = n;
            filterNodes();
        },
        [this](const TrafficData &n) {
            setTrafficData(n);
            setElapsedSeconds(m_elapsedSeconds + 1);
        },
        [this]() -> QCoro::Task<> {
            updateAllProfile();
            co_return;
        },
        this);
    coreHandler->setRunner(coreRunner ? coreRunner : defaultCoreRunner());
    try {
        co_await initCoreHandler();
    } catch (...) {
        // A handler without its control-API client must not be left for a later
        // connect to use: without one, connect reports that the core cannot start.
        // Once announced ready, the handler is whole and may already be in use.
        if (self && !m_coreHandlerReady) {
            delete std::exchange(coreHandler, nullptr);
        }
        throw;
    }
    if (!self)
        co_return;
    co_await userAPI->init(this);
    if (!self)
        co_return;

    m_initialized = true;
    Q_EMIT initializedChanged();
    Q_EMIT changed();
}

QCoro::Task<> GlobalProvider::initCoreHandler() {
    if (m_clashApiPort == 0) {
        const int port = getUnusedPort();
        if (port == 0)
            throw APPException(QStringLiteral("no free port for the control API"));
        setClashApiPort(port);
    }
    if (m_directAPIPort == 0) {
        int port = getUnusedPort();
        // The two ports must differ; the system may hand out the same one twice.
        for (int i = 0; i < 5 && port == m_clashApiPort; ++i)
            port = getUnusedPort();
        if (port == 0 || port == m_clashApiPort)
            throw APPException(QStringLiteral("no free port for the direct inbound"));
        setDirectAPIPort(port);
    }
    if (m_clashApiPwd.isEmpty())
        setClashApiPwd(uuidWithoutBash());

    // The handler's init sets its address and secret before its first wait: from
    // then on a connect can use it.
    auto coreInit = coreHandler->init(m_clashApiPort, m_clashApiPwd);
    m_coreHandlerReady = true;
    Q_EMIT coreHandlerReady();
    co_await std::move(coreInit);
}

void GlobalProvider::notify() {
    Q_EMIT changed();
    savePreference();
}

QCoro::Task<> GlobalProvider::savePreference() {
    // Before the stored document is in, a save would write defaults over it; after an
    // unreadable one could not be copied aside, nothing is written over it.
    if (!m_documentApplied || m_savingRefused) {
        logInfo() << "preference not saved: the stored document is not in";
        co_return;
    }
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    // Only the document's frame is built here: the subscriptions' texts and nodes are
    // shared with the writer thread, which puts them in, makes the text and writes it.
    auto large = std::make_shared<std::vector<ProfileItem::LargeParts>>();
    auto document = std::make_shared<ojson>(toJson(large.get()));
    PreferenceStore::instance().setStringLater(QString::fromLatin1(preferenceKey), [document, large] {
        ojson &profiles = (*document)["_allProfile"];
        for (std::size_t i = 0; i < large->size(); ++i)
            ProfileItem::fillLargeParts(profiles[i], (*large)[i]);
        return QString::fromStdString(document->dump(-1, ' ', false, ojson::error_handler_t::replace));
    });
    Q_EMIT preferenceSaved();
    // Only once the credential store has answered: until then what it holds is unknown.
    if (m_preferenceLoaded && !m_clashApiPwd.isEmpty() && m_storedSecret != m_clashApiPwd) {
        // Claimed before the write so that overlapping saves write the secret once.
        const QString secret = m_clashApiPwd;
        const auto previous = std::exchange(m_storedSecret, secret);
        const bool written = co_await SecretStore::write(secret);
        if (!self)
            co_return;
        if (!written && m_storedSecret == secret)
            m_storedSecret = previous;
    }
    logInfo() << "preference saved";
}

QCoro::Task<> GlobalProvider::tryLoadPreference() {
    // The store may go away while this waits (only tests end it early).
    const QPointer<GlobalProvider> self(this);
    const auto stored = PreferenceStore::instance().getString(QString::fromLatin1(preferenceKey));
    if (stored) {
        // Applied before the credential store is asked: it may take seconds to answer,
        // and what the user does meanwhile (a link saved, a switch turned) must land
        // on the stored document rather than be replaced by it.
        try {
            const ojson doc = readPreferenceDocument(stored->toUtf8());
            applyLoadedDocument(doc);
        } catch (const std::exception &e) {
            // Nothing of it could be used: the next save would write defaults over it,
            // so the document is kept aside first and the user is told where.
            logError() << "preference document not readable:" << e.what();
            QString aside = keepUnreadableDocument(*stored);
            if (aside.isEmpty()) {
                // Not even a copy could be made: this run saves nothing over it.
                m_savingRefused = true;
                aside = PreferenceStore::instance().fileName();
            }
            showSnack(appLocalizations().preferencesUnreadable().arg(aside), true);
        }
        m_documentApplied = true;
        emitAllFieldSignals();
        Q_EMIT changed();
        m_storedSecret = co_await SecretStore::read();
        if (!self)
            co_return;
        if (m_storedSecret)
            m_clashApiPwd = *m_storedSecret;
    }
    m_documentApplied = true;
    m_usingProfile = getProfileItemById(m_usingProfileId);
    setDirectPort(m_directAPIPort);
    setCurrentLanguage(m_language);
    m_preferenceLoaded = true;
    Q_EMIT preferenceLoadedChanged();
}

void GlobalProvider::applyLoadedDocument(const ojson &doc) {
    if (!doc.is_object())
        throw LoadError("the document is not an object");
    readBool(doc, "_enabledMixed", m_enabledMixed);
    readBool(doc, "_enabledTun", m_enabledTun);
    readBool(doc, "_filterTimeout", m_filterTimeout);
    readBool(doc, "_sortNodesByDelay", m_sortNodesByDelay);
    readBool(doc, "_proxyIpv6", m_proxyIpv6);
    readBool(doc, "_agreePrivacyPolicy", m_agreePrivacyPolicy);
    readBool(doc, "_useDarkMode", m_useDarkMode);
    readString(doc, "_tunMode", m_tunMode);
    readString(doc, "_language", m_language);
    readString(doc, "_region", m_region);
    readInt(doc, "_mixedPort", m_mixedPort);
    readInt(doc, "_clashApiPort", m_clashApiPort);
    // An older version's place for the secret; the credential store's copy, once it
    // answers, takes precedence, and the next save moves this one there.
    readString(doc, "_clashApiPwd", m_clashApiPwd);
    readInt(doc, "_directAPIPort", m_directAPIPort);
    readIndex(doc, "_ipRoute", m_ipRoute, ipRouteFromIndex);
    readIndex(doc, "_routeType", m_routeType, clashModeFromIndex);
    if (const ojson *list = json::member(doc, "_allProfile")) {
        if (!list->is_array())
            throw LoadError("_allProfile is not a list");
        // One by one: a profile this version cannot read is kept as it was, unseen,
        // and written back with the others.
        std::vector<std::unique_ptr<ProfileItem>> profiles;
        m_unreadableProfiles.clear();
        for (const auto &element : *list) {
            try {
                profiles.push_back(ProfileItem::fromJson(element));
            } catch (const std::exception &e) {
                logError() << "a stored profile is kept unread:" << e.what();
                m_unreadableProfiles.push_back(element);
            }
        }
        replaceAllProfile(std::move(profiles));
    }
    readString(doc, "_usingProfileId", m_usingProfileId);
    // The document is the base of the next save (toJson writes this version's members
    // over it), so members of other versions stay. Not kept: the profiles (held above)
    // and the legacy secret (it moves to the credential store).
    m_otherMembers = doc;
    m_otherMembers.erase("_allProfile");
    m_otherMembers.erase("_clashApiPwd");
}

ojson readPreferenceDocument(const QByteArray &text) {
    // Read with the bounded reader: a document edited by hand or broken on disk
    // could nest deeply enough to overflow the stack when it is copied. Our own
    // documents are shallow but may hold many nodes, so only the depth is tight.
    parser::TreeLimits limits;
    limits.maxNodes = std::size_t(200'000'000);
    return parser::readJsonDocument(text, limits);
}

QString GlobalProvider::keepUnreadableDocument(const QString &text) const {
    QString path = QFileInfo(PreferenceStore::instance().fileName()).absolutePath() +
                   QStringLiteral("/preferences-unreadable-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                   QStringLiteral(".json");
    QFile file(path);
    // Owner only from its creation: it may hold subscription addresses.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text.toUtf8()) < 0 || !file.flush()) {
        logError() << "the unreadable preference document could not be kept:" << file.errorString();
        return QString();
    }
    return path;
}

void GlobalProvider::emitAllFieldSignals() {
    for (auto signal : {&GlobalProvider::enabledMixedChanged, &GlobalProvider::enabledTunChanged,
                        &GlobalProvider::filterTimeoutChanged, &GlobalProvider::sortNodesByDelayChanged,
                        &GlobalProvider::proxyIpv6Changed, &GlobalProvider::agreePrivacyPolicyChanged,
                        &GlobalProvider::useDarkModeChanged, &GlobalProvider::usingProfileIdChanged,
                        &GlobalProvider::tunModeChanged, &GlobalProvider::languageChanged,
                        &GlobalProvider::regionChanged, &GlobalProvider::mixedPortChanged,
                        &GlobalProvider::clashApiPortChanged, &GlobalProvider::directAPIPortChanged,
                        &GlobalProvider::ipRouteChanged, &GlobalProvider::routeTypeChanged})
        Q_EMIT(this->*signal)();
}

void GlobalProvider::readVersion() {
    const QString v = QStringLiteral(ARDO_VERSION);
    setVersion(v);
    assign(this, m_version, v, &GlobalProvider::versionChanged);
}

ojson GlobalProvider::toJson(std::vector<ProfileItem::LargeParts> *large) const {
    // What the stored document held, with this version's members written over it.
    ojson j = m_otherMembers;
    j["_enabledMixed"] = m_enabledMixed;
    j["_enabledTun"] = m_enabledTun;
    j["_filterTimeout"] = m_filterTimeout;
    j["_sortNodesByDelay"] = m_sortNodesByDelay;
    j["_proxyIpv6"] = m_proxyIpv6;
    j["_agreePrivacyPolicy"] = m_agreePrivacyPolicy;
    j["_useDarkMode"] = m_useDarkMode;
    j["_usingProfileId"] = m_usingProfileId.toStdString();
    j["_tunMode"] = m_tunMode.toStdString();
    j["_language"] = m_language.toStdString();
    j["_region"] = m_region.toStdString();
    j["_mixedPort"] = m_mixedPort;
    j["_clashApiPort"] = m_clashApiPort;
    // The secret is kept in the credential store, never in this document.
    j["_directAPIPort"] = m_directAPIPort;
    j["_ipRoute"] = static_cast<int>(m_ipRoute);
    j["_routeType"] = static_cast<int>(m_routeType);
    ojson profiles = ojson::array();
    for (const ProfileItem *p : m_allProfile) {
        if (large) {
            large->emplace_back();
            profiles.push_back(p->toJson(large->back()));
        } else {
            profiles.push_back(p->toJson());
        }
    }
    for (const ojson &kept : m_unreadableProfiles)
        profiles.push_back(kept);
    j["_allProfile"] = std::move(profiles);
    return j;
}

ProfileItem *GlobalProvider::getProfileItemById(const QString &id) const {
    for (ProfileItem *p : m_allProfile)
        if (p->id() == id)
            return p;
    return nullptr;
}

void GlobalProvider::replaceAllProfile(std::vector<std::unique_ptr<ProfileItem>> profiles) {
    for (ProfileItem *p : m_allProfile)
        p->deleteLater();
    m_allProfile.clear();
    for (auto &p : profiles) {
        p->setParent(this);
        m_allProfile.push_back(p.release());
    }
    m_usingProfile = getProfileItemById(m_usingProfileId);
    Q_EMIT allProfileChanged();
}

// Display-only setters.
void GlobalProvider::setIsLoadingProfile(bool v) {
    if (assign(this, m_isLoadingProfile, v, &GlobalProvider::isLoadingProfileChanged))
        Q_EMIT changed();
}
void GlobalProvider::setIsShopping(bool v) {
    if (assign(this, m_isShopping, v, &GlobalProvider::isShoppingChanged))
        Q_EMIT changed();
}
void GlobalProvider::setCoreStatus(CoreStatus v) {
    if (assign(this, m_coreStatus, v, &GlobalProvider::coreStatusChanged))
        Q_EMIT changed();
}
void GlobalProvider::setElapsedSeconds(int v) {
    if (assign(this, m_elapsedSeconds, v, &GlobalProvider::elapsedSecondsChanged))
        Q_EMIT changed();
}
void GlobalProvider::setScreenIndex(int v) {
    if (assign(this, m_screenIndex, v, &GlobalProvider::screenIndexChanged))
        Q_EMIT changed();
}
void GlobalProvider::setTrafficData(const TrafficData &v) {
    if (assign(this, m_trafficData, v, &GlobalProvider::trafficDataChanged))
        Q_EMIT changed();
}
void GlobalProvider::setProxyNodes(QList<NodeItem> v) {
    m_proxyNodes = std::move(v);
    Q_EMIT proxyNodesChanged();
    Q_EMIT changed();
}
void GlobalProvider::setMixedPortDisplay(int v) {
    if (assign(this, m_mixedPort, v, &GlobalProvider::mixedPortChanged))
        Q_EMIT changed();
}

void GlobalProvider::setMixedPort(int v) {
    m_mixedPort = v;
    savePreference();
}

// Saving setters.
void GlobalProvider::setEnabledMixed(bool v) {
    assign(this, m_enabledMixed, v, &GlobalProvider::enabledMixedChanged);
    notify();
}
void GlobalProvider::setEnabledTun(bool v) {
    assign(this, m_enabledTun, v, &GlobalProvider::enabledTunChanged);
    notify();
}
void GlobalProvider::setFilterTimeout(bool v) {
    assign(this, m_filterTimeout, v, &GlobalProvider::filterTimeoutChanged);
    filterNodes();
    notify();
}
void GlobalProvider::setSortNodesByDelay(bool v) {
    assign(this, m_sortNodesByDelay, v, &GlobalProvider::sortNodesByDelayChanged);
    filterNodes();
    notify();
}
void GlobalProvider::setProxyIpv6(bool v) {
    assign(this, m_proxyIpv6, v, &GlobalProvider::proxyIpv6Changed);
    notify();
}
void GlobalProvider::setAgreePrivacyPolicy(bool v) {
    assign(this, m_agreePrivacyPolicy, v, &GlobalProvider::agreePrivacyPolicyChanged);
    notify();
}
void GlobalProvider::setUseDarkMode(bool v) {
    assign(this, m_useDarkMode, v, &GlobalProvider::useDarkModeChanged);
    notify();
}
void GlobalProvider::setUsingProfileId(const QString &v) {
    assign(this, m_usingProfileId, v, &GlobalProvider::usingProfileIdChanged);
    m_usingProfile = getProfileItemById(v);
    notify();
}
void GlobalProvider::setTunMode(const QString &v) {
    assign(this, m_tunMode, v, &GlobalProvider::tunModeChanged);
    notify();
}
void GlobalProvider::setLanguage(const QString &v) {
    // The catalogue first: observers of languageChanged read texts in the new language.
    setCurrentLanguage(v);
    assign(this, m_language, v, &GlobalProvider::languageChanged);
    notify();
}
void GlobalProvider::setClashApiPort(int v) {
    assign(this, m_clashApiPort, v, &GlobalProvider::clashApiPortChanged);
    notify();
}
void GlobalProvider::setClashApiPwd(const QString &v) {
    m_clashApiPwd = v;
    notify();
}
void GlobalProvider::setDirectAPIPort(int v) {
    assign(this, m_directAPIPort, v, &GlobalProvider::directAPIPortChanged);
    setDirectPort(v);
    notify();
}
void GlobalProvider::setIpRoute(IPRoute v) {
    assign(this, m_ipRoute, v, &GlobalProvider::ipRouteChanged);
    notify();
}
void GlobalProvider::setRouteType(ClashModeType v) {
    assign(this, m_routeType, v, &GlobalProvider::routeTypeChanged);
    notify();
}

void GlobalProvider::setProfileToReveal(ProfileItem *profile) {
    profileToReveal = profile;
    Q_EMIT profileToRevealChanged();
}

// The Nodes and Connections pages exist only while the core runs; otherwise Home is
// shown.
void GlobalProvider::fallBackFromNodes() {
    const bool coreOnly =
        m_screenIndex == int(ScreenId::nodes) || m_screenIndex == int(ScreenId::connections);
    if (coreOnly && m_coreStatus != CoreStatus::running)
        setScreenIndex(int(ScreenId::dashboard));
}

} // namespace ardo
