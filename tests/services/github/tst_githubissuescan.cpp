#include "common/GhStub.h"
#include "common/GitFixture.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "services/github/GitHubCliClient.h"
#include "services/github/GitHubIssueCache.h"
#include "services/github/GitHubIssueFetcher.h"
#include "services/github/GitHubIssueScan.h"
#include "services/github/GitHubRepositoryResolver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QDateTime T0 = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

QByteArray issuesJson(std::initializer_list<int> numbers)
{
    QByteArray json = "[";
    for (const int n : numbers) {
        if (json.size() > 1)
            json += ',';
        json += QStringLiteral(R"({"number":%1,"title":"I%1","url":"u%1"})").arg(n).toUtf8();
    }
    return json + ']';
}

QList<qint64> numbers(const QList<GitHubIssue> &issues)
{
    QList<qint64> result;
    for (const GitHubIssue &issue : issues)
        result.append(issue.number());
    return result;
}

QList<qint64> numbers(const QList<GitHubPullRequest> &pullRequests)
{
    QList<qint64> result;
    for (const GitHubPullRequest &pullRequest : pullRequests)
        result.append(pullRequest.number());
    return result;
}

} // namespace

// One repository on GitHub, a stub gh, a cache file of its own and a clock the test sets.
struct ScanSetup
{
    GitFixture repo;
    GhStub gh;
    QTemporaryDir cacheDir;
    QString cacheFile = cacheDir.filePath(QStringLiteral("github-issues-cache.json"));
    QDateTime now = T0;
    GitHubRepositoryResolver resolver;
    GitHubCliClient client { { gh.executable() } };
    GitHubIssueFetcher fetcher { client, 0 };
    GitHubIssueCache cache { cacheFile };
    GitHubIssueScan scan { resolver, fetcher, cache, [this] {
                              return now;
                          } };

    ScanSetup() { repo.git({ "remote", "set-url", "origin", "https://github.com/octo/widgets.git" }); }

    GitHubRepoScanResult run(GitHubIssueRefreshPolicy policy) { return scan.scan(repo.path(), policy); }
};

class TestGitHubIssueScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_logDir;

private Q_SLOTS:
    void init() { ScanLogProbe::useFreshLog(m_logDir.path()); }

    void freshEntryAnswersUntil900Seconds()
    {
        ScanSetup s;
        s.gh.reply("issue", issuesJson({ 1, 2 }));
        s.gh.reply("pr", issuesJson({ 3 }));
        const GitHubRepoScanResult first = s.run(GitHubIssueRefreshPolicy::UseCache);
        QVERIFY(first.isSuccess());
        QCOMPARE(numbers(first.data().issues), (QList<qint64> { 1, 2 }));
        QCOMPARE(s.gh.runCount(), 2);

        s.gh.reply("issue", issuesJson({ 5 }));
        s.now = T0.addSecs(899);
        QCOMPARE(s.run(GitHubIssueRefreshPolicy::UseCache), first);
        QCOMPARE(s.gh.runCount(), 2);

        s.now = T0.addSecs(900);
        const GitHubRepoScanResult refetched = s.run(GitHubIssueRefreshPolicy::UseCache);
        QCOMPARE(s.gh.runCount(), 4);
        QCOMPARE(numbers(refetched.data().issues), QList<qint64> { 5 });
        QCOMPARE(s.cache.lastKnownFetchDate(s.repo.path()), std::optional(T0.addSecs(900)));
    }

    void forceRefreshFetchesAndFailsWithTheKeptEntry()
    {
        ScanSetup s;
        s.gh.reply("issue", issuesJson({ 1 }));
        s.gh.reply("pr", issuesJson({ 2 }));
        QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());
        QCOMPARE(s.gh.runCount(), 2);

        s.gh.fail("issue");
        s.gh.fail("pr");
        QFile::remove(s.cacheFile);
        s.now = T0.addSecs(60);
        const GitHubRepoScanResult result = s.run(GitHubIssueRefreshPolicy::ForceRefresh);
        QCOMPARE(s.gh.runCount(), 6);
        // A failure, not a current answer: the kept lists come with their time and gh's reason.
        QVERIFY(result.isFailed());
        QCOMPARE(result.failureReason(), QStringLiteral("gh failed: boom"));
        QCOMPARE(result.keptFetchedAt(), std::optional(T0));
        QCOMPARE(numbers(result.data().issues), QList<qint64> { 1 });
        // Nothing was stored: the entry keeps its time and the file is not written.
        QCOMPARE(s.cache.lastKnownFetchDate(s.repo.path()), std::optional(T0));
        QVERIFY(!QFile::exists(s.cacheFile));
    }

    void oneFailedHalfIsFilledFromAFreshEntry_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("10 minutes") << 600 << true;
        QTest::newRow("20 minutes") << 1200 << false;
    }

    void oneFailedHalfIsFilledFromAFreshEntry()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, succeeds);
        ScanSetup s;
        s.gh.reply("issue", issuesJson({ 1 }));
        s.gh.reply("pr", issuesJson({ 2 }));
        QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());

        s.gh.fail("issue");
        s.gh.reply("pr", issuesJson({ 7, 8 }));
        s.now = T0.addSecs(ageSeconds);
        const GitHubRepoScanResult result = s.run(GitHubIssueRefreshPolicy::ForceRefresh);
        if (succeeds) {
            QVERIFY(result.isSuccess());
            QCOMPARE(numbers(result.data().issues), QList<qint64> { 1 });
            QCOMPARE(numbers(result.data().pullRequests), (QList<qint64> { 7, 8 }));
            QCOMPARE(s.cache.lastKnownFetchDate(s.repo.path()), std::optional(s.now));
        } else {
            QVERIFY(result.isFailed());
            QCOMPARE(numbers(*s.cache.lastKnownPullRequests(s.repo.path())), QList<qint64> { 2 });
            QCOMPARE(s.cache.lastKnownFetchDate(s.repo.path()), std::optional(T0));
        }
    }

    // Everything closed on GitHub: the empty answer replaces the cached lists, so nothing that
    // reads the cache later (showing issues again, a failed refresh) brings the closed items back.
    void closedItemsStayClosed()
    {
        ScanSetup s;
        s.gh.reply("issue", issuesJson({ 1, 2, 3 }));
        s.gh.reply("pr", issuesJson({ 4 }));
        QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());
        s.gh.reply("issue", "[]");
        s.gh.reply("pr", "[]");
        s.now = T0.addSecs(30);
        QCOMPARE(s.run(GitHubIssueRefreshPolicy::ForceRefresh), GitHubRepoScanResult::success({}));
        QCOMPARE(s.cache.lastKnownIssues(s.repo.path()), std::optional(QList<GitHubIssue> {}));
        QCOMPARE(s.cache.lastKnownPullRequests(s.repo.path()), std::optional(QList<GitHubPullRequest> {}));
        QCOMPARE(s.cache.lastKnownFetchDate(s.repo.path()), std::optional(T0.addSecs(30)));

        // Showing issues again answers from the cache without gh.
        const int runs = s.gh.runCount();
        s.now = T0.addSecs(60);
        QCOMPARE(s.run(GitHubIssueRefreshPolicy::UseCache), GitHubRepoScanResult::success({}));
        QCOMPARE(s.gh.runCount(), runs);

        // A failed refresh keeps the empty lists.
        s.gh.fail("issue");
        s.gh.fail("pr");
        const GitHubRepoScanResult failed = s.run(GitHubIssueRefreshPolicy::ForceRefresh);
        QVERIFY(failed.isFailed());
        QCOMPARE(failed.data(), GitHubRepositoryData {});
        QCOMPARE(failed.keptFetchedAt(), std::optional(T0.addSecs(30)));
    }

    // Half an answer is not known to be complete: an empty merge never clears cached items.
    void emptyMergeIsNotCachedOverItems()
    {
        ScanSetup s;
        s.gh.reply("issue", issuesJson({ 1, 2, 3 }));
        QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());
        QCOMPARE(s.cache.lastKnownIssues(s.repo.path())->size(), 3);
        s.gh.reply("issue", "[]");
        s.gh.fail("pr");
        s.now = T0.addSecs(30);
        const GitHubRepoScanResult result = s.run(GitHubIssueRefreshPolicy::ForceRefresh);
        QVERIFY(result.isSuccess());
        QVERIFY(result.data().issues.isEmpty());
        QCOMPARE(s.cache.lastKnownIssues(s.repo.path())->size(), 3);
        QCOMPARE(s.cache.lastKnownFetchDate(s.repo.path()), std::optional(T0));
    }

    // gh logged out: the scan fails with gh's reason, with or without lists to keep.
    void loggedOutGhFailsWithItsReason_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("no cache") << false;
        QTest::newRow("cached lists") << true;
    }

    void loggedOutGhFailsWithItsReason()
    {
        QFETCH(bool, cached);
        ScanSetup s;
        if (cached) {
            s.gh.reply("issue", issuesJson({ 1, 2 }));
            s.gh.reply("pr", issuesJson({ 3 }));
            QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());
        }
        const QByteArray loggedOut = "To get started with GitHub CLI, please run:  gh auth login\n"
                                     "Alternatively, populate the GH_TOKEN environment variable with a "
                                     "GitHub API authentication token.";
        s.gh.fail("issue", loggedOut);
        s.gh.fail("pr", loggedOut);
        s.now = T0.addSecs(120);
        const GitHubRepoScanResult result = s.run(GitHubIssueRefreshPolicy::ForceRefresh);
        QVERIFY(result.isFailed());
        QCOMPARE(result.failureReason(), QStringLiteral("gh is not logged in — run gh auth login"));
        if (cached) {
            QCOMPARE(result.keptFetchedAt(), std::optional(T0));
            QCOMPARE(numbers(result.data().issues), (QList<qint64> { 1, 2 }));
            QCOMPARE(numbers(result.data().pullRequests), QList<qint64> { 3 });
        } else {
            QCOMPARE(result, GitHubRepoScanResult::failed(result.failureReason()));
        }
    }

    // Garbled output from gh is a failed fetch: the cached lists stay instead of reporting no issues.
    void garbledOutputNeverReadsAsNoIssues_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::newRow("fresh entry") << 60;
        QTest::newRow("stale entry") << 1200;
    }

    void garbledOutputNeverReadsAsNoIssues()
    {
        QFETCH(int, ageSeconds);
        ScanSetup s;
        s.gh.reply("issue", issuesJson({ 1, 2 }));
        s.gh.reply("pr", issuesJson({ 3 }));
        QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());

        s.gh.reply("issue", "<html>502 Bad Gateway</html>");
        s.gh.reply("pr", "[{\"number\": 3, \"title\": \"cut");
        s.now = T0.addSecs(ageSeconds);
        const GitHubRepoScanResult result = s.run(GitHubIssueRefreshPolicy::ForceRefresh);
        // Fresh or not, the cached lists are kept and marked as fetched then.
        QVERIFY(result.isFailed());
        QCOMPARE(result.failureReason(), QStringLiteral("gh's answer could not be read"));
        QCOMPARE(result.keptFetchedAt(), std::optional(T0));
        QCOMPARE(numbers(result.data().issues), (QList<qint64> { 1, 2 }));
        QCOMPARE(numbers(result.data().pullRequests), QList<qint64> { 3 });
        QCOMPARE(numbers(*s.cache.lastKnownIssues(s.repo.path())), (QList<qint64> { 1, 2 }));
        QCOMPARE(s.cache.lastKnownFetchDate(s.repo.path()), std::optional(T0));
    }

    void repositoryNotOnGitHubIsSkippedWithoutGh()
    {
        ScanSetup s;
        s.repo.git({ "remote", "set-url", "origin", "https://gitlab.com/octo/widgets.git" });
        QCOMPARE(s.run(GitHubIssueRefreshPolicy::ForceRefresh), GitHubRepoScanResult::skipped());
        QCOMPARE(s.gh.runCount(), 0);
        QVERIFY(!s.cache.lastKnownIssues(s.repo.path()));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubIssueScan)

#include "tst_githubissuescan.moc"
