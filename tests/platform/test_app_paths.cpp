// The state folders are this user's and private: one made here is 0700, a loose one
// is tightened, and a link, a file or another user's folder is refused with the
// reason.
#include "base/types.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ardo;

namespace {

// The reason the folder is refused; empty when it is taken.
QString refusal(const QString &dir) {
    return paths::privateDirProblem(dir).value_or(QString());
}

mode_t modeOf(const QString &path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

class AppPathsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void privateFolders() {
        QTemporaryDir root;
        const QString made = root.filePath(QStringLiteral("a/b"));
        QCOMPARE(refusal(made), QString());
        QCOMPARE(modeOf(made), mode_t(0700));

        QVERIFY(::chmod(QFile::encodeName(made).constData(), 0755) == 0);
        QCOMPARE(refusal(made), QString());
        QCOMPARE(modeOf(made), mode_t(0700));

        const QString link = root.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(made, link));
        QCOMPARE(refusal(link), link + QStringLiteral(" is not a folder"));

        const QString file = root.filePath(QStringLiteral("file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(refusal(file), file + QStringLiteral(" is not a folder"));
    }

    void anotherUsersFolderIsRefused() {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const passwd *user = ::getpwnam("ardo-test");
        QVERIFY2(user, "scripts/setup makes the ardo-test account");
        QTemporaryDir root;
        const QString theirs = root.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkpath(theirs));
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), user->pw_uid, user->pw_gid) == 0);
        QVERIFY(::chmod(QFile::encodeName(theirs).constData(), 0777) == 0);
        QCOMPARE(refusal(theirs), theirs + QStringLiteral(" belongs to another user"));
        QCOMPARE(modeOf(theirs), mode_t(0777)); // left as it was

        // A front-end refuses to start on it and says why.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("state/data"))));
        QVERIFY(::chown(QFile::encodeName(root.filePath(QStringLiteral("state/data"))).constData(),
                        user->pw_uid, user->pw_gid) == 0);
        paths::setStateRoot(root.filePath(QStringLiteral("state")));
        QString why;
        try {
            paths::checkStateFolders();
        } catch (const APPException &e) {
            why = e.message();
        }
        paths::setStateRoot({});
        QCOMPARE(why,
                 root.filePath(QStringLiteral("state/data")) + QStringLiteral(" belongs to another user"));
    }
};

QTEST_GUILESS_MAIN(AppPathsTest)
#include "test_app_paths.moc"
