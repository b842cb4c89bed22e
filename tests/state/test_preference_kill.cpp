// A process killed while saving never leaves a document that fails to load; one that
// ends normally right after a save leaves that save on disk.
#include "support/temp_state.h"

#include "platform/app_paths.h"
#include "platform/preference_store.h"
#include "state/global_provider.h"

#include <QCoroTask>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

using namespace ardo;

namespace {

// Child mode: save ever-changing documents with many profiles until killed.
int runWriter(const QString &root) {
    // Set before the store is created, so that the child works in the directory the parent passed
    // and the parent can read the result.
    paths::setStateRoot(root);
    GlobalProvider store(GlobalProvider::Options{false});
    std::vector<std::unique_ptr<ProfileItem>> profiles;
    // 200 profiles of 2000 characters each give a document of more than 400,000 characters, so
    // that writing it takes a while and a kill can land inside a write.
    for (int i = 0; i < 200; ++i) {
        ProfileFields f;
        f.data = QString(2000, QLatin1Char('x'));
        profiles.push_back(std::make_unique<ProfileItem>(QStringLiteral("http://s.invalid/%1").arg(i),
                                                         QStringLiteral("P%1").arg(i),
                                                         ProfileContentType::remote, std::move(f)));
    }
    store.replaceAllProfile(std::move(profiles));
    for (int n = 0;; ++n) {
        // The port runs from 10000 to 10999 and starts over, so each pass differs from the one
        // before and has something new to save.
        store.setMixedPort(10000 + n % 1000);
        // Just the first pass waits for the disk. Reporting earlier would let the parent kill the
        // child before there is a document to find. The flush is needed because stdout is buffered
        // when it is a pipe.
        if (n == 0) {
            PreferenceStore::finishWrites(); // a document is on disk from here on
            fputs("saving\n", stdout);
            fflush(stdout);
        }
    }
}

// Child mode: one save of a large document, then the end of main at once. The write
// runs on the writer thread; the store waits for it before the process ends.
int runSaveAndExit(const QString &root) {
    paths::setStateRoot(root);
    GlobalProvider store(GlobalProvider::Options{false});
    QCoro::waitFor(store.tryLoadPreference());
    std::vector<std::unique_ptr<ProfileItem>> profiles;
    for (int i = 0; i < 10; ++i) {
        ProfileFields f;
        // 2 << 20 is 2,097,152 characters, about 21 million over ten profiles, so the write is
        // unlikely to be done when main returns. Adding finishWrites() here would defeat the test.
        f.data = QString(2 << 20, QLatin1Char('x'));
        profiles.push_back(std::make_unique<ProfileItem>(QStringLiteral("http://s.invalid/%1").arg(i),
                                                         QStringLiteral("P%1").arg(i),
                                                         ProfileContentType::remote, std::move(f)));
    }
    store.replaceAllProfile(std::move(profiles));
    store.setMixedPort(4321);
    return 0;
}

} // namespace

class PreferenceKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rounds share one state, so from the second on the child starts over a document left by a
    // killed process.
    void killWhileSaving() {
        test::TempState state;
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            // The test starts its own binary again; main() picks the child mode from the
            // arguments.
            writer.setProgram(QCoreApplication::applicationFilePath());
            writer.setArguments({QStringLiteral("--writer"), state.path()});
            writer.setStandardErrorFile(QProcess::nullDevice());
            writer.start();
            QVERIFY(writer.waitForStarted());
            // The child prints once its first document is on disk, so from here on a missing
            // document is an error.
            QVERIFY(writer.waitForReadyRead(20000));
            // 20 to 199 ms, as bounded() leaves out the upper end, so the rounds hit different
            // moments of a write.
            QTest::qWait(int(QRandomGenerator::global()->bounded(20, 200)));
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());

            // The file was written by another process, so the instance in this one is dropped
            // before reading.
            PreferenceStore::reset();
            const auto text =
                PreferenceStore::instance().getString(QString::fromLatin1(GlobalProvider::preferenceKey));
            QVERIFY2(text.has_value(), "the document vanished");
            // With false as the third argument a parse error gives a discarded value instead of an
            // exception, and the message below can name the problem.
            const ojson doc = ojson::parse(text->toStdString(), nullptr, false);
            QVERIFY2(!doc.is_discarded(), "the document does not parse");
            QCOMPARE(doc["_allProfile"].size(), std::size_t(200));
        }
    }

    void lastSaveOutlivesANormalExit() {
        test::TempState state;
        QProcess saver;
        saver.setStandardErrorFile(QProcess::nullDevice());
        saver.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--save-and-exit"), state.path()});
        QVERIFY(saver.waitForFinished(60000));
        QCOMPARE(saver.exitCode(), 0);
        PreferenceStore::reset();
        const auto text =
            PreferenceStore::instance().getString(QString::fromLatin1(GlobalProvider::preferenceKey));
        QVERIFY2(text.has_value(), "nothing was saved");
        const ojson doc = ojson::parse(text->toStdString());
        // The port was set after the profiles, so finding both shows that the last save reached
        // the disk whole.
        QCOMPARE(doc["_mixedPort"].get<int>(), 4321);
        QCOMPARE(doc["_allProfile"].size(), std::size_t(10));
    }
};

// Written out instead of a QTEST macro because the binary is also its own child process. A child
// mode needs exactly a mode and a path; other arguments go to QtTest.
int main(int argc, char *argv[]) {
    if (argc == 3 && QByteArray(argv[1]) == "--writer") {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && QByteArray(argv[1]) == "--save-and-exit") {
        QCoreApplication app(argc, argv);
        return runSaveAndExit(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    PreferenceKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_preference_kill.moc"
