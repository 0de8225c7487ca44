#include "common/GhStub.h"
#include "common/GitFixture.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "models/GitRepository.h"
#include "services/github/GitHubCliClient.h"
#include "services/github/GitHubIssueCache.h"
#include "services/github/GitHubIssueFetcher.h"
#include "services/github/GitHubIssueResultMerge.h"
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

    // One list arrives, the other fails (HTTP 502): each list has its own outcome. The one that
    // arrived is current and stored with the time of now, empty or not; the one that failed shows
    // its cached items with their own time, which the cache never renews.
    void halfFetchedAnswers_data()
    {
        QTest::addColumn<bool>("issuesFail");
        QTest::addColumn<QByteArray>("arrived");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<int>("ageSeconds");
        for (const bool issuesFail : { false, true }) {
            const QByteArray arrived = issuesFail ? issuesJson({ 7 }) : QByteArray("[]");
            const char *failing = issuesFail ? "issues fail" : "pull requests fail";
            QTest::addRow("%s, fresh entry", failing) << issuesFail << arrived << true << 600;
            QTest::addRow("%s, aged entry", failing) << issuesFail << arrived << true << 1200;
            QTest::addRow("%s, no entry", failing) << issuesFail << arrived << false << 1200;
        }
    }

    void halfFetchedAnswers()
    {
        QFETCH(bool, issuesFail);
        QFETCH(QByteArray, arrived);
        QFETCH(bool, cached);
        QFETCH(int, ageSeconds);
        ScanSetup s;
        if (cached) {
            s.gh.reply("issue", issuesJson({ 1, 2 }));
            s.gh.reply("pr", issuesJson({ 3 }));
            QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());
        }
        const QString failing = issuesFail ? QStringLiteral("issue") : QStringLiteral("pr");
        const QString answering = issuesFail ? QStringLiteral("pr") : QStringLiteral("issue");
        s.gh.fail(failing, "HTTP 502: Bad Gateway");
        s.gh.reply(answering, arrived);
        s.now = T0.addSecs(ageSeconds);
        const GitHubRepoScanResult result = s.run(GitHubIssueRefreshPolicy::ForceRefresh);

        const QString reason = QStringLiteral("gh failed: HTTP 502: Bad Gateway");
        const GitHubIssueFetchFailure::List listFailure { reason, cached ? std::optional(T0) : std::nullopt };
        GitHubIssueFetchFailure failure;
        (issuesFail ? failure.issues : failure.pullRequests) = listFailure;
        QVERIFY(result.isFailed());
        QCOMPARE(result.failure(), std::optional(failure));
        const QList<qint64> arrivedNumbers = issuesFail ? QList<qint64> { 7 } : QList<qint64> {};
        const QList<qint64> keptNumbers
            = cached ? (issuesFail ? QList<qint64> { 1, 2 } : QList<qint64> { 3 }) : QList<qint64> {};
        QCOMPARE(numbers(result.data().issues), issuesFail ? keptNumbers : arrivedNumbers);
        QCOMPARE(numbers(result.data().pullRequests), issuesFail ? arrivedNumbers : keptNumbers);
        // The log names the list that failed.
        QCOMPARE(result.outcomeText(),
                 issuesFail ? QString(QStringLiteral("failed: issues: ") + reason + QStringLiteral("; 1 PRs"))
                            : QString(QStringLiteral("failed: 0 issues; PRs: ") + reason));

        if (!cached) {
            // Half a pair has no entry to join.
            QVERIFY(!s.cache.lastKnownFetchDate(s.repo.path()));
            return;
        }
        // Read back as after a restart: the list that arrived with the time of now, the other
        // with its own.
        GitHubIssueCache reloaded(s.cacheFile);
        const std::optional<QDateTime> arrivedAt = s.now;
        QCOMPARE(reloaded.lastKnownIssuesFetchDate(s.repo.path()),
                 issuesFail ? std::optional(T0) : arrivedAt);
        QCOMPARE(reloaded.lastKnownPullRequestsFetchDate(s.repo.path()),
                 issuesFail ? arrivedAt : std::optional(T0));
        QCOMPARE(reloaded.lastKnownFetchDate(s.repo.path()), std::optional(T0));
        QCOMPARE(numbers(*reloaded.lastKnownIssues(s.repo.path())),
                 issuesFail ? keptNumbers : arrivedNumbers);
        QCOMPARE(numbers(*reloaded.lastKnownPullRequests(s.repo.path())),
                 issuesFail ? arrivedNumbers : keptNumbers);

        // Later both fail: what is kept of each list is what was last fetched of it, so closed
        // items never come back.
        s.gh.fail(answering);
        s.now = T0.addSecs(ageSeconds + 1200);
        const GitHubRepoScanResult later = s.run(GitHubIssueRefreshPolicy::UseCache);
        QVERIFY(later.isFailed());
        QCOMPARE(later.failure()->issues->lastFetchedAt, issuesFail ? std::optional(T0) : arrivedAt);
        QCOMPARE(later.failure()->pullRequests->lastFetchedAt, issuesFail ? arrivedAt : std::optional(T0));
        QCOMPARE(numbers(later.data().issues), issuesFail ? keptNumbers : arrivedNumbers);
        QCOMPARE(numbers(later.data().pullRequests), issuesFail ? arrivedNumbers : keptNumbers);
    }

    // Items gh lists without a readable number, title or url fail their list: the readable ones
    // are shown with that failure when nothing was fetched before, and nothing is stored.
    void unreadableItemsFailTheirList()
    {
        ScanSetup s;
        s.gh.reply("issue",
                   R"([{"number":"7","title":"t","url":"u"},{"id":8},{"number":9,"title":"I9","url":"u9"}])");
        s.gh.reply("pr", issuesJson({ 3 }));
        const GitHubRepoScanResult result = s.run(GitHubIssueRefreshPolicy::ForceRefresh);
        QVERIFY(result.isFailed());
        GitHubIssueFetchFailure failure;
        failure.issues = { QStringLiteral("gh's answer could not be read"), std::nullopt };
        QCOMPARE(result.failure(), std::optional(failure));
        QCOMPARE(numbers(result.data().issues), QList<qint64> { 9 });
        QCOMPARE(numbers(result.data().pullRequests), QList<qint64> { 3 });
        QVERIFY(!s.cache.lastKnownFetchDate(s.repo.path()));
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
    // gh prints "[]" for an empty list, so no output at all is garbled too.
    void garbledOutputNeverReadsAsNoIssues_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<QByteArray>("issueOutput");
        QTest::addColumn<QByteArray>("pullRequestOutput");
        const QByteArray html = "<html>502 Bad Gateway</html>";
        const QByteArray cut = "[{\"number\": 3, \"title\": \"cut";
        QTest::newRow("fresh entry") << 60 << html << cut;
        QTest::newRow("stale entry") << 1200 << html << cut;
        QTest::newRow("no output") << 1200 << QByteArray() << QByteArray();
    }

    void garbledOutputNeverReadsAsNoIssues()
    {
        QFETCH(int, ageSeconds);
        QFETCH(QByteArray, issueOutput);
        QFETCH(QByteArray, pullRequestOutput);
        ScanSetup s;
        s.gh.reply("issue", issuesJson({ 1, 2 }));
        s.gh.reply("pr", issuesJson({ 3 }));
        QVERIFY(s.run(GitHubIssueRefreshPolicy::ForceRefresh).isSuccess());

        s.gh.reply("issue", issueOutput);
        s.gh.reply("pr", pullRequestOutput);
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

    // What the card shows after a result, list by list: a list that arrived replaces what is
    // shown; one that failed keeps what is shown (or takes the kept items when nothing is) and
    // carries its failure and time; a skipped scan says origin is not on GitHub.
    void mergeShowsEachListWithItsOwnOutcome()
    {
        const auto issue = [](int n) {
            return GitHubIssue(n, n, QStringLiteral("I%1").arg(n), QStringLiteral("OPEN"), {}, {}, {}, {},
                               QStringLiteral("u%1").arg(n));
        };
        const auto pullRequest = [](int n) {
            return GitHubPullRequest(n, n, QStringLiteral("P%1").arg(n), QStringLiteral("OPEN"), {}, {}, {},
                                     {}, false, QStringLiteral("u%1").arg(n));
        };
        GitRepository shown;
        shown.setIssues({ issue(1), issue(2) });
        shown.setPullRequests({ pullRequest(3) });
        const QString reason = QStringLiteral("gh failed: HTTP 502: Bad Gateway");

        // Issues closed meanwhile arrive empty; pull requests fail and keep their age.
        GitHubIssueFetchFailure prsFailed;
        prsFailed.pullRequests = { reason, T0 };
        GitHubIssueResultMerge::Shown merged = GitHubIssueResultMerge::merged(
            shown, GitHubRepoScanResult::failed({ {}, { pullRequest(4) } }, prsFailed));
        QCOMPARE(merged.issues, QList<GitHubIssue> {});
        QCOMPARE(merged.pullRequests, QList<GitHubPullRequest> { pullRequest(3) });
        QCOMPARE(merged.failure, std::optional(prsFailed));
        QVERIFY(!merged.gitHubOriginMissing);

        // A card with nothing shown takes the kept items of the failed list.
        GitRepository empty;
        merged = GitHubIssueResultMerge::merged(
            empty, GitHubRepoScanResult::failed({ { issue(5) }, { pullRequest(4) } }, prsFailed));
        QCOMPARE(merged.issues, QList<GitHubIssue> { issue(5) });
        QCOMPARE(merged.pullRequests, QList<GitHubPullRequest> { pullRequest(4) });

        // A failure without a time keeps the time already shown for that list.
        shown.setIssueFetchFailure(prsFailed);
        GitHubIssueFetchFailure bothFailed = GitHubIssueFetchFailure::both(reason, std::nullopt);
        bothFailed.issues->lastFetchedAt = T0.addSecs(60);
        merged = GitHubIssueResultMerge::merged(shown, GitHubRepoScanResult::failed({}, bothFailed));
        QCOMPARE(merged.failure->issues, bothFailed.issues);
        QCOMPARE(merged.failure->pullRequests, prsFailed.pullRequests);

        // A skipped scan: no GitHub origin, and no failure to show.
        merged = GitHubIssueResultMerge::merged(shown, GitHubRepoScanResult::skipped());
        QVERIFY(merged.gitHubOriginMissing);
        QVERIFY(!merged.failure);
        shown.setGitHubOriginMissing(true);
        merged = GitHubIssueResultMerge::merged(shown, GitHubRepoScanResult::success({ { issue(6) }, {} }));
        QVERIFY(!merged.gitHubOriginMissing);
        QVERIFY(!merged.failure);
        QCOMPARE(merged.issues, QList<GitHubIssue> { issue(6) });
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
