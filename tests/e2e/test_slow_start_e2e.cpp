// The real Ardo_VPN with a slow Secret Service: the session's credential store is held
// still (SIGSTOP) while the program starts, so the program waits for its answer, and
// meanwhile the user acts: a subscription link arrives and is saved, and the HTTP
// switch is turned off. Once the store answers (within the program's wait, or after it
// gave up), the stored profiles, the new one and the switch's new state are all there,
// in the window and in the saved document, and the late answer harms nothing.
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

// Whether process `pid` is stopped (by SIGSTOP), from its state in /proc.
bool stopped(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}

} // namespace

class SlowStartEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    QByteArray m_subscription;
    qint64 m_secrets = 0;

    // A machine that has run the program before: two profiles, HTTP on, the privacy
    // policy agreed.
    void storeDocument(const RealProgram &program) {
        nlohmann::ordered_json document = {{"_enabledMixed", true},
                                           {"_agreePrivacyPolicy", true},
                                           {"_language", "en_US"},
                                           {"_allProfile", nlohmann::ordered_json::array()}};
        for (const auto &[path, name] : {std::pair{"/one", "Stored one"}, std::pair{"/two", "Stored two"}}) {
            ProfileItem profile(QString::fromLatin1(m_subscriptions->base() + path),
                                QString::fromLatin1(name), ProfileContentType::remote);
            profile.data = QString::fromLatin1(m_subscription);
            profile.lastUpdate = QDateTime::currentDateTime();
            document["_allProfile"].push_back(profile.toJson());
        }
        QDir().mkpath(QFileInfo(preferencesFile(program)).absolutePath());
        QSettings settings(preferencesFile(program), QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(GlobalProvider::preferenceKey),
                          QString::fromStdString(document.dump()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_world.prepare(ConnectWorld::Reach::loopback).isEmpty(), "the test world did not start");
        m_subscriptions = std::make_unique<TinyHttpServer>();
        m_subscription =
            R"({"outbounds":[{"type":"shadowsocks","tag":"n","server":"127.0.0.1","server_port":1,)"
            R"("method":"aes-128-gcm","password":"x"}]})";
        for (const char *path : {"/one", "/two", "/three"})
            m_subscriptions->serve(path, {200, m_subscription, "application/json"});
        m_secrets = secretServicePid();
        QVERIFY2(m_secrets > 0, "no Secret Service on the session bus");
    }

    void cleanup() {
        if (m_secrets > 0)
            ::kill(pid_t(m_secrets), SIGCONT);
    }

    void userActsWhileTheSecretServiceIsSlow_data() {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("answers after 3 s") << 3000;
        // Longer than the program waits for it (5 s): the answer comes to a request
        // the program has given up on.
        QTest::newRow("answers after the program stopped waiting") << 8000;
    }

    void userActsWhileTheSecretServiceIsSlow() {
        QFETCH(int, holdMs);
        RealProgram program;
        storeDocument(program);
        QCOMPARE(profileNames(storedDocument(program)), QStringList({"Stored one", "Stored two"}));

        // The credential store answers nothing until it is let go below.
        QVERIFY(::kill(pid_t(m_secrets), SIGSTOP) == 0);
        QElapsedTimer held;
        held.start();
        const QString started = program.start({linkTo(m_subscriptions->base() + "/three", "Meanwhile")});
        QVERIFY2(started.isEmpty(), qPrintable(started));

        // The link opened "Add Config"; Save downloads and adds it. Then HTTP goes off.
        QVERIFY(program.press(QStringLiteral("Save"), QStringLiteral("push button"), 30));
        QVERIFY(program.shown(QStringLiteral("Meanwhile"), QStringLiteral("push button"), 30));
        QVERIFY(program.press(QStringLiteral("Settings"), QStringLiteral("page tab")));
        QVERIFY(program.press(QStringLiteral("Core Settings"), QStringLiteral("list item")));
        QVERIFY(program.press(QStringLiteral("HTTP"), QStringLiteral("check box")));
        QVERIFY2(stopped(m_secrets), "the Secret Service answered while the user acted");

        QTest::qWait(int(std::max<qint64>(0, holdMs - held.elapsed())));
        QVERIFY(::kill(pid_t(m_secrets), SIGCONT) == 0);

        // The start-up ends, and everything is there: the stored profiles and the one
        // added meanwhile.
        QVERIFY(program.press(QStringLiteral("Home"), QStringLiteral("page tab")));
        QVERIFY(program.shown(QStringLiteral("Start"), QStringLiteral("push button"), 30));
        QVERIFY(program.press(QStringLiteral("Profiles"), QStringLiteral("page tab")));
        for (const char *name : {"Stored one", "Stored two", "Meanwhile"})
            QVERIFY2(program.shown(QString::fromLatin1(name), QStringLiteral("push button"), 30), name);
        // Some seconds on: a late answer of the Secret Service reaches nothing gone.
        QTest::qWait(2000);
        QCOMPARE(program.process.state(), QProcess::Running);

        QVERIFY(program.exitFromTray());
        const auto document = storedDocument(program);
        QCOMPARE(profileNames(document), QStringList({"Meanwhile", "Stored one", "Stored two"}));
        QCOMPARE(document.value("_enabledMixed", true), false);
        QCOMPARE(program.qmlWarnings(), QStringList());
    }
};

QTEST_GUILESS_MAIN(SlowStartEndToEndTest)
#include "test_slow_start_e2e.moc"
