#include "common/GitFixture.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "services/github/GitHubRepositoryResolver.h"

#include <QTemporaryDir>
#include <QtTest>

class TestGitHubRepositoryResolver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesOriginAndRemembersIt()
    {
        GitFixture repo;
        repo.git({ "remote", "set-url", "origin", "git@www.github.com:Octo/Widgets.git" });
        GitHubRepositoryResolver resolver;
        QCOMPARE(resolver.ownerRepo(repo.path()), std::optional<QString>(QStringLiteral("Octo/Widgets")));

        // Remembered: a changed origin is not asked for again.
        repo.git({ "remote", "set-url", "origin", "https://github.com/other/name" });
        QCOMPARE(resolver.ownerRepo(repo.path()), std::optional<QString>(QStringLiteral("Octo/Widgets")));
    }

    void unresolvedRepositoryIsAskedAgain()
    {
        QTemporaryDir logDir;
        const QString log = ScanLogProbe::useFreshLog(logDir.path());
        GitFixture repo;
        repo.git({ "remote", "remove", "origin" });
        GitHubRepositoryResolver resolver;
        QVERIFY(!resolver.ownerRepo(repo.path()));
        QCOMPARE(ScanLogProbe::messages(log).size(), 1);
        QVERIFY(ScanLogProbe::messages(log).first().startsWith(
            QLatin1String("FAIL(2) git remote get-url origin at ")));

        repo.git({ "remote", "add", "origin", "https://github.com/octo/widgets.git" });
        QCOMPARE(resolver.ownerRepo(repo.path()), std::optional<QString>(QStringLiteral("octo/widgets")));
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
