#include "common/GitFixture.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "platform/ChildProcessGroups.h"
#include "services/github/GitHubRepositoryResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestGitHubRepositoryResolver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesOriginAndNoticesChanges_data()
    {
        QTest::addColumn<bool>("linkedWorktree");
        // The linked worktree's files that lead to its config, rewritten without their final line feed.
        QTest::addColumn<QStringList>("unterminated");
        QTest::newRow("repository") << false << QStringList();
        QTest::newRow("linked worktree") << true << QStringList();
        QTest::newRow("linked worktree, .git file without final line feed")
            << true << QStringList { QStringLiteral(".git") };
        QTest::newRow("linked worktree, commondir without final line feed")
            << true << QStringList { QStringLiteral("commondir") };
    }

    void resolvesOriginAndNoticesChanges()
    {
        QFETCH(bool, linkedWorktree);
        QFETCH(QStringList, unterminated);
        GitFixture repo;
        repo.git({ "remote", "set-url", "origin", "git@www.github.com:Octo/Widgets.git" });
        const QString path = linkedWorktree ? repo.addWorktree(QStringLiteral("side")) : repo.path();
        const QString gitDir = repo.git({ "rev-parse", "--absolute-git-dir" }, path);
        for (const QString &name : unterminated) {
            QFile file((name == QLatin1String(".git") ? path : gitDir) + u'/' + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray line = file.readAll();
            QVERIFY2(line.endsWith('\n') && line.count('\n') == 1, line.constData());
            line.chop(1);
            QVERIFY(file.seek(0) && file.resize(0));
            QCOMPARE(file.write(line), line.size());
        }
        GitHubRepositoryResolver resolver;
        QCOMPARE(resolver.ownerRepo(path), std::optional<QString>(QStringLiteral("Octo/Widgets")));
        QCOMPARE(resolver.ownerRepo(path), std::optional<QString>(QStringLiteral("Octo/Widgets")));

        // Same length, so only the file's identity and time tell the change.
        repo.git({ "remote", "set-url", "origin", "git@www.github.com:Octo/Gadgets.git" });
        QCOMPARE(resolver.ownerRepo(path), std::optional<QString>(QStringLiteral("Octo/Gadgets")));
        repo.git({ "remote", "set-url", "origin", "https://gitlab.com/octo/widgets.git" });
        QVERIFY(!resolver.ownerRepo(path));
    }

    void missIsRememberedUntilTheConfigChanges()
    {
        QTemporaryDir logDir;
        const QString log = ScanLogProbe::useFreshLog(logDir.path());
        GitFixture repo;
        repo.git({ "remote", "remove", "origin" });
        GitHubRepositoryResolver resolver;
        for (int call = 0; call < 3; ++call)
            QVERIFY(!resolver.ownerRepo(repo.path()));
        // git ran once: its one failure is the only line.
        QCOMPARE(ScanLogProbe::messages(log).size(), 1);
        QVERIFY(ScanLogProbe::messages(log).first().startsWith(
            QLatin1String("FAIL(2) git remote get-url origin at ")));

        repo.git({ "remote", "add", "origin", "https://github.com/octo/widgets.git" });
        QCOMPARE(resolver.ownerRepo(repo.path()), std::optional<QString>(QStringLiteral("octo/widgets")));
        QCOMPARE(ScanLogProbe::messages(log).size(), 1);
    }

    // A git cut short (here refused because the application is quitting) said nothing about the
    // origin: the next call asks again although the config is unchanged.
    void interruptedLookupIsNotRemembered()
    {
        GitFixture repo;
        repo.git({ "remote", "set-url", "origin", "https://github.com/octo/widgets.git" });
        GitHubRepositoryResolver resolver;
        ChildProcessGroups::shutDown(std::chrono::seconds(5));
        const std::optional<QString> refused = resolver.ownerRepo(repo.path());
        ChildProcessGroups::reopenForTesting();
        QVERIFY(!refused);
        QCOMPARE(resolver.ownerRepo(repo.path()), std::optional<QString>(QStringLiteral("octo/widgets")));
    }

    void folderThatBecomesARepositoryIsResolved()
    {
        QTemporaryDir folder;
        GitHubRepositoryResolver resolver;
        QVERIFY(!resolver.ownerRepo(folder.path()));
        GitFixture repo;
        repo.git({ "remote", "set-url", "origin", "https://github.com/octo/widgets.git" });
        QVERIFY(QDir(folder.path()).rmdir(folder.path()));
        QVERIFY(QFile::rename(repo.path(), folder.path()));
        QCOMPARE(resolver.ownerRepo(folder.path()), std::optional<QString>(QStringLiteral("octo/widgets")));
        QVERIFY(QFile::rename(folder.path(), repo.path()));
    }

    void otherHostGivesNothing()
    {
        GitFixture repo;
        repo.git({ "remote", "set-url", "origin", "https://gitlab.com/octo/widgets.git" });
        GitHubRepositoryResolver resolver;
        QVERIFY(!resolver.ownerRepo(repo.path()));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubRepositoryResolver)

#include "tst_githubrepositoryresolver.moc"
