// The real Ardo_VPN with a slow Secret Service: the session's credential store is held
// still (SIGSTOP) while the program starts, so the program waits for its answer, and
// meanwhile the user acts: a subscription link arrives and is saved, and the HTTP
// switch is turned off. Once the store answers, the stored profiles, the new one and
// the switch's new state are all there, in the window and in the saved document.
#include "profiles/profile_item.h"
#include "state/global_provider.h"
#include "support/connect_world.h"
#include "support/real_program.h"
#include "support/tiny_http_server.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

#include <csignal>

using namespace ardo;
using namespace ardo::test;

namespace {

// The process that answers for the Secret Service on this session bus, 0 when none.
qint64 secretServicePid() {
    QProcess call;
    call.start(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                QStringLiteral("org.freedesktop.secrets")});
    if (!call.waitForFinished(10000) || call.exitCode() != 0)
        return 0;
    // "(uint32 1234,)"
    const QByteArray out = call.readAllStandardOutput();
    const qsizetype at = out.indexOf("uint32 ");
    return at < 0 ? 0 : out.mid(at + 7).split(',').value(0).toLongLong();
}

// The program's stored document, as its preference store keeps it.
QString preferencesFile(const RealProgram &program) {
    return program.folder("config") + QStringLiteral("/ArdoVPN/Ardo-VPN/preferences.ini");
}

nlohmann::ordered_json storedDocument(const RealProgram &program) {
    const QSettings settings(preferencesFile(program), QSettings::IniFormat);
    return nlohmann::ordered_json::parse(
        settings.value(QString::fromLatin1(GlobalProvider::preferenceKey)).toString().toStdString(), nullptr,
        false);
}

QStringList profileNames(const nlohmann::ordered_json &document) {
    QStringList names;
    if (document.is_object() && document.contains("_allProfile"))
        for (const auto &p : document["_allProfile"])
            names << QString::fromStdString(p.value("name", std::string()));
    names.sort();
    return names;
}

} // namespace

class SlowStartEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    RealProgram m_program;
    qint64 m_secrets = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_world.prepare(ConnectWorld::Reach::loopback).isEmpty(), "the test world did not start");
        m_subscriptions = std::make_unique<TinyHttpServer>();
        const QByteArray subscription =
            R"({"outbounds":[{"type":"shadowsocks","tag":"n","server":"127.0.0.1","server_port":1,)"
            R"("method":"aes-128-gcm","password":"x"}]})";
        for (const char *path : {"/one", "/two", "/three"})
            m_subscriptions->serve(path, {200, subscription, "application/json"});

        // A machine that has run the program before: two profiles, HTTP on, the
        // privacy policy agreed.
        nlohmann::ordered_json document = {{"_enabledMixed", true},
                                           {"_agreePrivacyPolicy", true},
                                           {"_language", "en_US"},
                                           {"_allProfile", nlohmann::ordered_json::array()}};
        for (const auto &[path, name] : {std::pair{"/one", "Stored one"}, std::pair{"/two", "Stored two"}}) {
            ProfileItem profile(QString::fromLatin1(m_subscriptions->base() + path),
                                QString::fromLatin1(name), ProfileContentType::remote);
            profile.data = QString::fromLatin1(subscription);
            profile.lastUpdate = QDateTime::currentDateTime();
            document["_allProfile"].push_back(profile.toJson());
        }
        QVERIFY(QDir().mkpath(QFileInfo(preferencesFile(m_program)).absolutePath()));
        {
            QSettings settings(preferencesFile(m_program), QSettings::IniFormat);
            settings.setValue(QString::fromLatin1(GlobalProvider::preferenceKey),
                              QString::fromStdString(document.dump()));
        }
        QCOMPARE(profileNames(storedDocument(m_program)), QStringList({"Stored one", "Stored two"}));

        m_secrets = secretServicePid();
        QVERIFY2(m_secrets > 0, "no Secret Service on the session bus");
    }

    void cleanupTestCase() {
        if (m_secrets > 0)
            ::kill(pid_t(m_secrets), SIGCONT);
    }

    void userActsWhileTheSecretServiceIsSlow() {
        // The credential store answers nothing until it is let go below.
        QVERIFY(::kill(pid_t(m_secrets), SIGSTOP) == 0);
        QElapsedTimer held;
        held.start();
        const QString started = m_program.start({linkTo(m_subscriptions->base() + "/three", "Meanwhile")});
        QVERIFY2(started.isEmpty(), qPrintable(started));

        // The link opened "Add Config"; Save downloads and adds it.
        QVERIFY(m_program.press(QStringLiteral("Save"), QStringLiteral("push button"), 30));
        QVERIFY(m_program.shown(QStringLiteral("Meanwhile"), QStringLiteral("push button"), 30));
        QVERIFY(m_program.press(QStringLiteral("Settings"), QStringLiteral("page tab")));
        QVERIFY(m_program.press(QStringLiteral("Core Settings"), QStringLiteral("list item")));
        QVERIFY(m_program.press(QStringLiteral("HTTP"), QStringLiteral("check box")));
        // All that while the program still waits for the credential store: its start
        // button says so.
        QVERIFY(m_program.press(QStringLiteral("Home"), QStringLiteral("page tab")));
        QVERIFY(m_program.shown(QStringLiteral("Loading"), QStringLiteral("push button"), 1));

        // The store answers after at least three seconds, and the start-up ends.
        QTest::qWait(int(std::max<qint64>(0, 3000 - held.elapsed())));
        QVERIFY(::kill(pid_t(m_secrets), SIGCONT) == 0);
        QVERIFY(m_program.shown(QStringLiteral("Start"), QStringLiteral("push button"), 30));

        // Everything is there: the stored profiles and the one added meanwhile.
        QVERIFY(m_program.press(QStringLiteral("Profiles"), QStringLiteral("page tab")));
        for (const char *name : {"Stored one", "Stored two", "Meanwhile"})
            QVERIFY2(m_program.shown(QString::fromLatin1(name), QStringLiteral("push button"), 30), name);
    }

    void documentHoldsEverything() {
        QVERIFY(m_program.exitFromTray());
        const auto document = storedDocument(m_program);
        QCOMPARE(profileNames(document), QStringList({"Meanwhile", "Stored one", "Stored two"}));
        QCOMPARE(document.value("_enabledMixed", true), false);
    }

    void noQmlWarnings() { QCOMPARE(m_program.qmlWarnings(), QStringList()); }
};

QTEST_GUILESS_MAIN(SlowStartEndToEndTest)
#include "test_slow_start_e2e.moc"
