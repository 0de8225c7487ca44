#include "common/TestHome.h"
#include "services/github/GitHubScanner.h"

#include <QtTest>

using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)

class TestGitHubScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseOwnerRepo_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<OptionalText>("expected");
        const OptionalText ownerRepo = QStringLiteral("octo/widgets");
        const OptionalText none;

        QTest::newRow("https with .git") << "https://github.com/octo/widgets.git" << ownerRepo;
        QTest::newRow("https without .git") << "https://github.com/octo/widgets" << ownerRepo;
        QTest::newRow("https trailing slash") << "https://github.com/octo/widgets/" << ownerRepo;
        QTest::newRow("https .git and slash") << "https://github.com/octo/widgets.git/" << ownerRepo;
        QTest::newRow("scp-like") << "git@github.com:octo/widgets.git" << ownerRepo;
        QTest::newRow("scp-like without user") << "github.com:octo/widgets" << ownerRepo;
        QTest::newRow("ssh scheme") << "ssh://git@github.com/octo/widgets.git" << ownerRepo;
        QTest::newRow("ssh scheme with port") << "ssh://git@github.com:22/octo/widgets.git" << ownerRepo;
        QTest::newRow("https with port") << "https://github.com:443/octo/widgets" << ownerRepo;
        QTest::newRow("git scheme") << "git://github.com/octo/widgets" << ownerRepo;
        QTest::newRow("branch page") << "https://github.com/octo/widgets/tree/main" << ownerRepo;
        QTest::newRow("token user info") << "https://ghp_token@github.com/octo/widgets.git" << ownerRepo;
        QTest::newRow("user and password") << "https://me:secret@github.com/octo/widgets" << ownerRepo;
        QTest::newRow("line break and blanks") << "  https://github.com/octo/widgets.git\n" << ownerRepo;
        QTest::newRow("doubled slashes") << "https://github.com//octo//widgets" << ownerRepo;

        QTest::newRow("host in any case, path case kept")
            << "https://GitHub.COM/Octo/Widgets.git" << OptionalText(QStringLiteral("Octo/Widgets"));
        QTest::newRow("scp-like host in upper case")
            << "GIT@GITHUB.COM:Octo/Widgets.git" << OptionalText(QStringLiteral("Octo/Widgets"));
        QTest::newRow("pages repository keeps .github")
            << "https://github.com/octo/octo.github.io"
            << OptionalText(QStringLiteral("octo/octo.github.io"));
        QTest::newRow("only the trailing .git goes") << "git@github.com:octo/octo.github.io.git"
                                                     << OptionalText(QStringLiteral("octo/octo.github.io"));
        QTest::newRow(".git inside a name stays")
            << "https://github.com/octo/my.gitrepo" << OptionalText(QStringLiteral("octo/my.gitrepo"));

        QTest::newRow("other host") << "https://gitlab.com/octo/widgets.git" << none;
        QTest::newRow("host ending in github.com") << "https://notgithub.com/octo/widgets" << none;
        QTest::newRow("github.com as a subdomain") << "https://github.com.evil.example/octo/widgets" << none;
        QTest::newRow("github.com in the path") << "https://evil.example/github.com/octo/widgets" << none;
        QTest::newRow("github.com in a scp-like path") << "git@evil.example:github.com/octo/widgets" << none;
        QTest::newRow("www host") << "https://www.github.com/octo/widgets" << ownerRepo;
        QTest::newRow("scp-like www host") << "git@www.github.com:octo/widgets.git" << ownerRepo;
        QTest::newRow("encoded blank in the name") << "https://github.com/octo/wid%20gets" << none;
        QTest::newRow("dot-dot as repository") << "git@github.com:octo/.." << none;
        QTest::newRow("dot as owner") << "https://github.com/./widgets" << none;
        QTest::newRow("quote in the name") << "git@github.com:octo/wid\"gets" << none;
        QTest::newRow("enterprise host") << "https://github.example.com/octo/widgets" << none;
        QTest::newRow("local path") << "/home/me/github.com/octo/widgets" << none;
        QTest::newRow("file scheme") << "file:///github.com/octo/widgets" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blanks only") << "  \n" << none;
        QTest::newRow("host only") << "https://github.com" << none;
        QTest::newRow("owner only") << "https://github.com/octo" << none;
        QTest::newRow("owner only scp-like") << "git@github.com:octo/" << none;
        QTest::newRow("repository named .git") << "https://github.com/octo/.git" << none;
        QTest::newRow("port in place of owner") << "git@github.com:22/widgets.git" << none;
        QTest::newRow("port then one piece") << "ssh://git@github.com:22/widgets.git" << none;
        QTest::newRow("https port then one piece") << "https://github.com:443/widgets" << none;
    }

    void parseOwnerRepo()
    {
        QFETCH(QString, url);
        QFETCH(OptionalText, expected);
        // Texts rather than optionals, so a failure prints both sides.
        const QString noneText = QStringLiteral("<none>");
        QCOMPARE(GitHubScanner::parseOwnerRepo(url).value_or(noneText), expected.value_or(noneText));
    }

    void pathWithoutGitHubRepositoryIsSkippedAndUncached()
    {
        QTemporaryDir dir;
        const QString path = dir.path();
        QCOMPARE(GitHubScanner::scan(path, GitHubIssueRefreshPolicy::ForceRefresh),
                 GitHubRepoScanResult::skipped());
        QVERIFY(!GitHubScanner::lastKnownIssueFetchDate(path));
        QVERIFY(!GitHubScanner::lastKnownIssues(path));
        QVERIFY(!GitHubScanner::lastKnownPullRequests(path));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubScanner)

#include "tst_githubscanner.moc"
