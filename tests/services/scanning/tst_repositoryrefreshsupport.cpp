/*
 * Tests the helpers that maintain the repository list across scans. Consecutive failure counts are
 * updated per configured path. Fresh scan results are merged with the previous snapshots: a failed
 * path's snapshot is kept or dropped by its count and by what exists on disk, the list is sorted
 * by name, and duplicates are collapsed. Data that arrives asynchronously (issues, pull requests,
 * issue fetch verdicts and dependency summaries) is carried over from earlier snapshots or the
 * cache. The tests also check when a repository is marked as still waiting for its first issue
 * fetch. Each test gets a new temporary directory and points ScanLog into it, so log lines can be
 * compared exactly.
 */
#include "common/GitModelDescriptions.h"
#include "common/TestHome.h"
#include "services/core/ScanLog.h"
#include "services/scanning/RepositoryRefreshSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Counts = QHash<QString, int>;

namespace {

using namespace RepositoryRefreshSupport;

// Separates the count part of a drop line from its reason: a space, an em dash and a space.
const QString emDash = QString::fromUtf8(" \u2014 ");

// The name is the last path section, so "/r/Beta" is named "Beta"; an empty branch becomes
// std::nullopt.
GitRepository repo(const QString &path, QList<GitHubIssue> issues = {},
                   QList<GitHubPullRequest> pullRequests = {},
                   DependencySummary summary = DependencySummary::notApplicable(), const QString &branch = {})
{
    const QString name = path.section(u'/', -1);
    return GitRepository(path, name, branch.isEmpty() ? std::nullopt : std::optional<QString>(branch), false,
                         {}, {}, {}, {}, {}, {}, 0, {}, GitSyncStatus::unknown(), std::nullopt,
                         std::move(summary), std::move(issues), std::move(pullRequests));
}

GitHubIssue issue(qint64 number)
{
    // The number is passed twice, so a test can rebuild an equal-looking issue from its number
    // alone.
    return GitHubIssue(number, number, QStringLiteral("Issue %1").arg(number), QStringLiteral("OPEN"), {},
                       QStringLiteral("mona"), QString(), std::nullopt,
                       QStringLiteral("https://github.com/o/r/issues/%1").arg(number));
}

GitHubPullRequest pullRequest(qint64 number)
{
    return GitHubPullRequest(number, number, QStringLiteral("PR %1").arg(number), QStringLiteral("OPEN"), {},
                             QStringLiteral("mona"), QString(), std::nullopt, false,
                             QStringLiteral("https://github.com/o/r/pull/%1").arg(number));
}

// A summary whose derived status is the given one.
DependencySummary summaryWithStatus(DependencyHealth status)
{
    if (status == DependencyHealth::NotApplicable)
        return DependencySummary::notApplicable();
    QList<DependencyUpdate> updates;
    DependencyHealth resultStatus = status;
    // UpdatesAvailable also gets one major update, so that the summary's derived status matches;
    // preserveDependencySummary checks this before relying on it.
    if (status == DependencyHealth::UpdatesAvailable) {
        updates.append(DependencyUpdate(DependencyEcosystem::Node, QStringLiteral("left-pad"),
                                        QStringLiteral("1.0.0"), QStringLiteral("2.0.0"),
                                        DependencyUpdateType::Major, DependencyUpdateOrigin::ManifestDirect));
    }
    const DependencyEcosystemResult result(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                           resultStatus, updates, std::nullopt);
    // Every status other than NotApplicable yields one Node ecosystem result that carries the
    // status and no error.
    return DependencySummary({ result }, std::nullopt);
}

QHash<QString, GitRepository> byPath(const QList<GitRepository> &repositories)
{
    QHash<QString, GitRepository> map;
    // QHash::insert replaces an existing key, so a later repository with the same path wins.
    for (const GitRepository &repository : repositories)
        map.insert(repository.path(), repository);
    return map;
}

QStringList paths(const QList<GitRepository> &repositories)
{
    QStringList result;
    for (const GitRepository &repository : repositories)
        result.append(repository.path());
    return result;
}

} // namespace

class TestRepositoryRefreshSupport : public QObject
{
    Q_OBJECT

private:
    // Created fresh in init and destroyed in cleanup, which removes everything a test wrote into
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString logPath() const { return m_dir->filePath(QStringLiteral("scan.log")); }

    // The messages written so far, without their time stamps.
    QStringList logMessages() const
    {
        // Buffered log lines must reach the file before it is read.
        ScanLog::flush();
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList messages;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            messages.append(line.section(QStringLiteral("] "), 1));
        return messages;
    }

    // A repository folder in the temporary directory; `gitEntry` is "dir", "file" or "none".
    QString makeRepository(const QString &name, const QString &gitEntry)
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(path);
        if (gitEntry == QLatin1String("dir"))
            QDir().mkpath(path + QStringLiteral("/.git"));
        if (gitEntry == QLatin1String("file")) {
            // A .git file holding a gitdir line, as git writes for linked checkouts, stands in for
            // a .git directory.
            QFile file(path + QStringLiteral("/.git"));
            if (file.open(QIODevice::WriteOnly))
                file.write("gitdir: /elsewhere\n");
        }
        return path;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Log output goes to the test's own directory instead of the default log file.
        ScanLog::setLogFilePathForTesting(logPath());
    }

    void cleanup()
    {
        // The flush happens while the test path is still set, so pending lines land in the test
        // file rather than the default log.
        ScanLog::flush();
        ScanLog::setLogFilePathForTesting(QString());
        m_dir.reset();
    }

    void updatedFailureCounts_data()
    {
        QTest::addColumn<Counts>("previous");
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QStringList>("scanned");
        QTest::addColumn<Counts>("expected");

        // With nothing configured every count is forgotten, even though a path was scanned.
        QTest::newRow("nothing configured forgets everything")
            << Counts { { "/r/a", 3 } } << QStringList() << QStringList { "/r/x" } << Counts();
        // Worked example: /r/a was scanned, so 3 becomes 0; /r/b failed again, so 1 becomes 2;
        // /r/c starts at 1; /r/gone is no longer configured and disappears.
        QTest::newRow("success resets, failure counts up, new failure starts at 1")
            << Counts { { "/r/a", 3 }, { "/r/b", 1 }, { "/r/gone", 5 } }
            << QStringList { "/r/a", "/r/b", "/r/c" } << QStringList { "/r/a" }
            << Counts { { "/r/a", 0 }, { "/r/b", 2 }, { "/r/c", 1 } };
        // /r/other was scanned but is not configured, so it gets no entry.
        QTest::newRow("snapshot of an unconfigured path adds no count")
            << Counts() << QStringList { "/r/a" } << QStringList { "/r/a", "/r/other" }
            << Counts { { "/r/a", 0 } };
        // A path listed twice is counted once per scan: 1 becomes 2, not 3.
        QTest::newRow("path configured twice fails once per scan")
            << Counts { { "/r/a", 1 } } << QStringList { "/r/a", "/r/a" } << QStringList()
            << Counts { { "/r/a", 2 } };
    }

    void updatedFailureCounts()
    {
        QFETCH(Counts, previous);
        QFETCH(QStringList, configured);
        QFETCH(QStringList, scanned);
        QFETCH(Counts, expected);
        QList<GitRepository> fresh;
        for (const QString &path : scanned)
            fresh.append(repo(path));
        QCOMPARE(updatedConsecutiveScanFailures(previous, configured, fresh), expected);
    }

    void failedRepositoryKeptOrDropped_data()
    {
        QTest::addColumn<QString>("layout"); // "dir+git", "dir+gitfile", "dir", "file", "missing"
        QTest::addColumn<int>("failures"); // -1: no count at all
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("logLine"); // <path> stands for the path; empty: nothing logged

        // Expected when a second failure finds the folder and its .git still present.
        const QString keeping = QStringLiteral(
            "KEEPING SNAPSHOT at <path>: repeated scan failures but repository path still exists");
        // %1 takes the failure count; the reason follows the em dash.
        const QString dropping
            = QStringLiteral("DROPPING STALE SNAPSHOT widgets: %1 consecutive scan failures at <path>")
            + emDash;

        // The rows trace one rule. With no count or a count of 1 the snapshot is kept without
        // looking at the disk. At 2 the folder and .git are checked: if both exist the snapshot is
        // kept with one line, otherwise it is dropped with a reason. Counts 3 to 9 keep it
        // silently, and 10 drops it even though the path still exists.
        QTest::newRow("no count keeps silently") << "missing" << -1 << true << QString();
        QTest::newRow("first failure keeps even without folder") << "missing" << 1 << true << QString();
        QTest::newRow("second failure with .git keeps and says so") << "dir+git" << 2 << true << keeping;
        QTest::newRow(".git as a file counts") << "dir+gitfile" << 2 << true << keeping;
        QTest::newRow("third failure keeps silently") << "dir+git" << 3 << true << QString();
        QTest::newRow("ninth failure keeps silently") << "dir+git" << 9 << true << QString();
        QTest::newRow("tenth failure drops")
            << "dir+git" << 10 << false
            << dropping.arg(10) + "repository scan failed 10x while path still exists";
        // A missing folder drops the snapshot from the second failure on, and the late row shows
        // the same at 12.
        QTest::newRow("folder gone at second failure")
            << "missing" << 2 << false << dropping.arg(2) + "path does not exist";
        // A plain file at the path is reported as "path does not exist".
        QTest::newRow("a file is not a folder")
            << "file" << 2 << false << dropping.arg(2) + "path does not exist";
        QTest::newRow(".git gone at second failure")
            << "dir" << 2 << false << dropping.arg(2) + ".git is missing";
        QTest::newRow("folder gone late")
            << "missing" << 12 << false << dropping.arg(12) + "path does not exist";
    }

    void failedRepositoryKeptOrDropped()
    {
        QFETCH(QString, layout);
        QFETCH(int, failures);
        QFETCH(bool, kept);
        QFETCH(QString, logLine);

        // For the "missing" layout this path is never created.
        QString path = m_dir->filePath(QStringLiteral("widgets"));
        if (layout == QLatin1String("dir+git"))
            path = makeRepository(QStringLiteral("widgets"), QStringLiteral("dir"));
        else if (layout == QLatin1String("dir+gitfile"))
            path = makeRepository(QStringLiteral("widgets"), QStringLiteral("file"));
        else if (layout == QLatin1String("dir"))
            path = makeRepository(QStringLiteral("widgets"), QStringLiteral("none"));
        else if (layout == QLatin1String("file"))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));

        // The previous snapshot carries an issue, so a kept entry can be told apart from a fresh
        // one.
        const GitRepository previous = repo(path, { issue(1) });
        const Counts counts = failures < 0 ? Counts() : Counts { { path, failures } };
        const QList<GitRepository> fresh { repo(QStringLiteral("/r/fresh")) };
        const QList<GitRepository> merged
            = mergeScanResults(fresh, { path, QStringLiteral("/r/fresh") }, byPath({ previous }), counts);

        // "fresh" sorts before "widgets", so a kept snapshot always comes last.
        QStringList expectedPaths { QStringLiteral("/r/fresh") };
        if (kept)
            expectedPaths.append(path);
        QCOMPARE(paths(merged), expectedPaths);
        if (kept)
            QCOMPARE(merged.last().issues(), previous.issues());
        const QStringList expectedLog
            = logLine.isEmpty() ? QStringList() : QStringList { QString(logLine).replace("<path>", path) };
        QCOMPARE(logMessages(), expectedLog);
    }

    void repeatedFailuresOverTime()
    {
        const QString path = makeRepository(QStringLiteral("widgets"), QStringLiteral("dir"));
        const QStringList configured { path };
        QList<GitRepository> current { repo(path) };
        Counts counts;

        // One success in between starts the count again.
        counts = updatedConsecutiveScanFailures(counts, configured, {});
        current = mergeScanResults({}, configured, byPath(current), counts);
        // A success resets the count to 0, so the following loop counts again from 1.
        counts = updatedConsecutiveScanFailures(counts, configured, { repo(path) });
        current = mergeScanResults({ repo(path) }, configured, byPath(current), counts);
        QCOMPARE(counts.value(path), 0);

        // Failures 1 through 9 keep the snapshot, and only the second one writes a line.
        for (int scan = 1; scan <= 9; ++scan) {
            counts = updatedConsecutiveScanFailures(counts, configured, {});
            current = mergeScanResults({}, configured, byPath(current), counts);
            QCOMPARE(counts.value(path), scan);
            QCOMPARE(current.size(), 1);
        }
        // The tenth consecutive failure drops the snapshot even though the folder and .git still
        // exist.
        counts = updatedConsecutiveScanFailures(counts, configured, {});
        current = mergeScanResults({}, configured, byPath(current), counts);
        QVERIFY(current.isEmpty());

        const QStringList log = logMessages();
        // Exactly two lines: KEEPING at the second failure and DROPPING at the tenth; the first
        // failure and failures 3 to 9 stay silent.
        QCOMPARE(log.size(), 2);
        QVERIFY(log.at(0).startsWith(QStringLiteral("KEEPING SNAPSHOT at ") + path));
        QCOMPARE(log.at(1),
                 QStringLiteral("DROPPING STALE SNAPSHOT widgets: 10 consecutive scan failures at ") + path
                     + emDash + QStringLiteral("repository scan failed 10x while path still exists"));
    }

    void mergeKeepsFreshAndConfiguredOnly()
    {
        // Fresh snapshots enter even when no longer configured; previous snapshots of
        // unconfigured paths go without a line; a configured path without any snapshot stays out.
        const QList<GitRepository> fresh { repo(QStringLiteral("/r/new")),
                                           repo(QStringLiteral("/r/unlisted")) };
        const QList<GitRepository> previous { repo(QStringLiteral("/r/old")),
                                              repo(QStringLiteral("/r/removed")),
                                              repo(QStringLiteral("/r/new"), { issue(5) }) };
        // /r/old has a count of 1, so it is kept silently. /r/removed is not configured. /r/never
        // has no snapshot at all.
        const QList<GitRepository> merged = mergeScanResults(
            fresh, { QStringLiteral("/r/new"), QStringLiteral("/r/old"), QStringLiteral("/r/never") },
            byPath(previous), Counts { { QStringLiteral("/r/old"), 1 } });
        QCOMPARE(names(merged), QStringList({ "new", "old", "unlisted" }));
        QVERIFY(merged.first().issues().isEmpty()); // the fresh snapshot, not the previous one
        QVERIFY(logMessages().isEmpty());

        // With nothing configured, only the fresh snapshots remain.
        QCOMPARE(names(mergeScanResults(fresh, {}, byPath(previous), {})),
                 QStringList({ "new", "unlisted" }));
    }

    void mergeSortsByNameIgnoringCase()
    {
        const QList<GitRepository> fresh { repo(QStringLiteral("/r/gamma")),
                                           repo(QStringLiteral("/r/Beta")) };
        const QList<GitRepository> previous { repo(QStringLiteral("/r/alpha")) };
        const QList<GitRepository> merged
            = mergeScanResults(fresh, { "/r/gamma", "/r/alpha", "/r/Beta" }, byPath(previous), {});
        // Plain code point order would put "Beta" before "alpha", because 'B' is below 'a';
        // ignoring case gives alpha, Beta, gamma.
        QCOMPARE(names(merged), QStringList({ "alpha", "Beta", "gamma" }));
    }

    void duplicatePathsGiveOneSnapshot()
    {
        // The same path configured twice, and scanned twice: one snapshot, the later scan.
        const QString path = QStringLiteral("/r/widgets");
        const QList<GitRepository> fresh { repo(path, {}, {}, DependencySummary::notApplicable(), "one"),
                                           repo(path, {}, {}, DependencySummary::notApplicable(), "two") };
        const QList<GitRepository> merged = mergeScanResults(fresh, { path, path }, {}, {});
        QCOMPARE(merged.size(), 1);
        // The later fresh snapshot wins, so its branch is "two".
        QCOMPARE(merged.first().currentBranch(), std::optional<QString>(QStringLiteral("two")));

        // A failed duplicate keeps or drops once, with one line.
        const QString missing = m_dir->filePath(QStringLiteral("gone"));
        const QStringList configured { missing, missing };
        // The duplicate path raises the count once, from 1 to 2.
        const Counts counts = updatedConsecutiveScanFailures({ { missing, 1 } }, configured, {});
        // With a count of 1 the snapshot is kept; with 2 and no folder it is dropped, and the
        // single log line shows that the duplicate is judged only once.
        QCOMPARE(mergeScanResults({}, configured, byPath({ repo(missing) }), { { missing, 1 } }).size(), 1);
        QVERIFY(mergeScanResults({}, configured, byPath({ repo(missing) }), counts).isEmpty());
        QCOMPARE(logMessages().size(), 1);
    }

    void preserveIssues_data()
    {
        QTest::addColumn<QList<GitHubIssue>>("fresh");
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<QList<GitHubIssue>>("previous");
        QTest::addColumn<bool>("hasCache");
        QTest::addColumn<QList<GitHubIssue>>("cached");
        QTest::addColumn<QList<GitHubIssue>>("expected");

        const QList<GitHubIssue> none;
        const QList<GitHubIssue> one { issue(1) };
        const QList<GitHubIssue> two { issue(2), issue(3) };

        // Non-empty fresh issues always win. Empty fresh issues take the previous snapshot's
        // issues. A previous snapshot with empty lists still wins over the cache, so the cache is
        // used only for a path without a previous snapshot.
        QTest::newRow("fresh issues stay") << one << true << two << true << two << one;
        QTest::newRow("previous fills empty") << none << true << two << true << one << two;
        QTest::newRow("previous without issues blocks the cache")
            << none << true << none << true << one << none;
        QTest::newRow("new repository takes the cache") << none << false << none << true << one << one;
        QTest::newRow("new repository, empty cache entry") << none << false << none << true << none << none;
        QTest::newRow("new repository, no cache entry") << none << false << none << false << none << none;
    }

    void preserveIssues()
    {
        QFETCH(QList<GitHubIssue>, fresh);
        QFETCH(bool, hasPrevious);
        QFETCH(QList<GitHubIssue>, previous);
        QFETCH(bool, hasCache);
        QFETCH(QList<GitHubIssue>, cached);
        QFETCH(QList<GitHubIssue>, expected);

        // Issues and pull requests follow the same rule; the pull requests here mirror the
        // issue numbers and must come out mirrored too.
        const auto asPullRequests = [](const QList<GitHubIssue> &issues) {
            QList<GitHubPullRequest> result;
            for (const GitHubIssue &item : issues)
                result.append(pullRequest(item.number()));
            return result;
        };
        const QString path = QStringLiteral("/r/widgets");
        QHash<QString, GitRepository> previousByPath;
        // The previous snapshot and the cache entry are present only when their row asks for them.
        if (hasPrevious)
            previousByPath.insert(path, repo(path, previous, asPullRequests(previous)));
        QHash<QString, GitHubRepositoryData> cache;
        if (hasCache)
            cache.insert(path, GitHubRepositoryData { cached, asPullRequests(cached) });

        const QList<GitRepository> result
            = preserveAsyncData({ repo(path, fresh, asPullRequests(fresh)) }, previousByPath, cache);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().issues(), expected);
        // The pull requests must follow the same choice as the issues, mirrored number for number.
        QCOMPARE(result.first().pullRequests(), asPullRequests(expected));
    }

    void preserveIssuesAndPullRequestsIndependently()
    {
        const QString path = QStringLiteral("/r/widgets");
        const GitRepository previous = repo(path, { issue(1) }, { pullRequest(2) });
        const QList<GitRepository> result
            = preserveAsyncData({ repo(path, { issue(9) }, {}) }, byPath({ previous }), {});
        QCOMPARE(result.first().issues(), QList<GitHubIssue>({ issue(9) }));
        QCOMPARE(result.first().pullRequests(), QList<GitHubPullRequest>({ pullRequest(2) }));
    }

    // What the last issue scan learned stays through a git rescan: which list failed, and that
    // origin is not on GitHub.
    void preserveIssueScanVerdicts()
    {
        const QString path = QStringLiteral("/r/widgets");
        GitRepository previous = repo(path);
        GitHubIssueFetchFailure failure;
        // Only the pull request entry of the failure is set.
        failure.pullRequests = { QStringLiteral("gh failed: HTTP 502: Bad Gateway"), std::nullopt };
        previous.setIssueFetchFailure(failure);
        previous.setGitHubOriginMissing(true);
        // The fresh snapshot has neither verdict, so both must come from the previous one.
        const QList<GitRepository> result = preserveAsyncData({ repo(path) }, byPath({ previous }), {});
        QCOMPARE(result.first().issueFetchFailure(), std::optional(failure));
        QVERIFY(result.first().gitHubOriginMissing());
    }

    // Lists never fetched and not in the cache wait for their first fetch, and keep waiting
    // through git rescans until an issue scan answers; a path the cache holds, a non-GitHub
    // origin or no issue fetch to come is no wait.
    void issuesNotYetFetched_data()
    {
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<bool>("previousWaits");
        QTest::addColumn<bool>("hasCache");
        QTest::addColumn<bool>("originMissing");
        QTest::addColumn<bool>("fetchAwaited");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("previousIsPlaceholder");
        // Worked rows: "previous was answered" has no cache entry, yet it does not wait, because
        // the earlier snapshot's flag is false and it is no placeholder. A placeholder with a
        // false flag does wait, unless the cache holds the path or no fetch is awaited.
        QTest::newRow("new, not cached") << false << false << false << false << true << true << false;
        QTest::newRow("new, cached empty") << false << false << true << false << true << false << false;
        QTest::newRow("new, not on GitHub") << false << false << false << true << true << false << false;
        QTest::newRow("new, no fetch to come") << false << false << false << false << false << false << false;
        QTest::newRow("previous still waits") << true << true << false << false << true << true << false;
        QTest::newRow("previous was answered") << true << false << false << false << true << false << false;
        QTest::newRow("previous waits, origin left GitHub")
            << true << true << false << true << true << false << false;
        // The stand-in for a repository that could not be read is no earlier state of its lists.
        QTest::newRow("mended, not cached") << true << false << false << false << true << true << true;
        QTest::newRow("mended, cached") << true << false << true << false << true << false << true;
        QTest::newRow("mended, no fetch to come")
            << true << false << false << false << false << false << true;
    }

    void issuesNotYetFetched()
    {
        QFETCH(bool, hasPrevious);
        QFETCH(bool, previousWaits);
        QFETCH(bool, hasCache);
        QFETCH(bool, originMissing);
        QFETCH(bool, fetchAwaited);
        QFETCH(bool, waits);
        QFETCH(bool, previousIsPlaceholder);
        const QString path = QStringLiteral("/r/widgets");
        QHash<QString, GitRepository> previousByPath;
        if (hasPrevious) {
            // The placeholder is built from a Missing read problem.
            GitRepository previous = previousIsPlaceholder
                ? GitRepository::placeholder({ path, RepositoryReadProblem::Kind::Missing })
                : repo(path);
            previous.setIssuesNotYetFetched(previousWaits);
            previousByPath.insert(path, previous);
        }
        QHash<QString, GitHubRepositoryData> cache;
        // An empty cache entry still counts as known, so it stops the wait.
        if (hasCache)
            cache.insert(path, GitHubRepositoryData {});
        GitRepository fresh = repo(path);
        fresh.setGitHubOriginMissing(originMissing);
        // The fourth argument tells whether an issue fetch is still to come.
        const QList<GitRepository> result = preserveAsyncData({ fresh }, previousByPath, cache, fetchAwaited);
        QCOMPARE(result.first().issuesNotYetFetched(), waits);
    }

    // Issues switched on: only lists that nothing has answered yet wait for their first fetch.
    void issuesSwitchedOnAwaitTheirFirstFetch_data()
    {
        QTest::addColumn<QString>("known");
        QTest::addColumn<bool>("waits");
        QTest::newRow("nothing known") << QString() << true;
        QTest::newRow("cached") << QStringLiteral("cache") << false;
        QTest::newRow("not on GitHub") << QStringLiteral("origin") << false;
        QTest::newRow("last fetch failed") << QStringLiteral("failure") << false;
        QTest::newRow("lists shown") << QStringLiteral("lists") << false;
        QTest::newRow("could not be read") << QStringLiteral("placeholder") << false;
    }

    void issuesSwitchedOnAwaitTheirFirstFetch()
    {
        QFETCH(QString, known);
        QFETCH(bool, waits);
        const QString path = QStringLiteral("/r/widgets");
        GitRepository shown = known == QLatin1String("placeholder")
            ? GitRepository::placeholder({ path, RepositoryReadProblem::Kind::Missing })
            : repo(path,
                   known == QLatin1String("lists") ? QList<GitHubIssue> { issue(1) } : QList<GitHubIssue> {});
        // Origin-missing and fetch-failure are each set only for their own row, so each row
        // changes one kind of knowledge.
        shown.setGitHubOriginMissing(known == QLatin1String("origin"));
        if (known == QLatin1String("failure"))
            shown.setIssueFetchFailure(
                GitHubIssueFetchFailure::both(QStringLiteral("offline"), std::nullopt));
        QHash<QString, GitHubRepositoryData> cache;
        if (known == QLatin1String("cache"))
            cache.insert(path, GitHubRepositoryData {});
        // A second repository with nothing known must wait, which shows each entry is judged on
        // its own.
        const QList<GitRepository> other { repo(QStringLiteral("/r/other")) };
        const QList<GitRepository> result
            = awaitingFirstIssueFetch(QList<GitRepository> { shown } + other, cache);
        QCOMPARE(result.size(), 2);
        QCOMPARE(result.at(0).issuesNotYetFetched(), waits);
        // Only the flag changes: the shown issues stay as they were.
        QCOMPARE(result.at(0).issues(), shown.issues());
        QVERIFY(result.at(1).issuesNotYetFetched());
    }

    void preserveDependencySummary_data()
    {
        QTest::addColumn<DependencyHealth>("fresh");
        QTest::addColumn<DependencyHealth>("previous");
        QTest::addColumn<bool>("takesPrevious");

        using H = DependencyHealth;
        // A fresh Checking or NotApplicable status gives way to a concrete previous status
        // (UpdatesAvailable, Error, UpToDate or Unknown), but not to a previous Checking or
        // NotApplicable. A fresh UpToDate or Error is never replaced.
        QTest::newRow("checking gives way to updates") << H::Checking << H::UpdatesAvailable << true;
        QTest::newRow("checking gives way to error") << H::Checking << H::Error << true;
        QTest::newRow("not applicable gives way to up to date") << H::NotApplicable << H::UpToDate << true;
        QTest::newRow("checking gives way to unknown") << H::Checking << H::Unknown << true;
        QTest::newRow("checking keeps over not applicable") << H::Checking << H::NotApplicable << false;
        QTest::newRow("not applicable keeps over checking") << H::NotApplicable << H::Checking << false;
        QTest::newRow("fresh up to date is never replaced") << H::UpToDate << H::UpdatesAvailable << false;
        QTest::newRow("fresh error is never replaced") << H::Error << H::UpToDate << false;
    }

    void preserveDependencySummary()
    {
        QFETCH(DependencyHealth, fresh);
        QFETCH(DependencyHealth, previous);
        QFETCH(bool, takesPrevious);
        // These checks guard the helper: if it did not yield the requested status, the comparison
        // below would prove nothing.
        QCOMPARE(summaryWithStatus(fresh).status(), fresh);
        QCOMPARE(summaryWithStatus(previous).status(), previous);

        const QString path = QStringLiteral("/r/widgets");
        const GitRepository previousRepo = repo(path, {}, {}, summaryWithStatus(previous));
        const QList<GitRepository> result = preserveAsyncData(
            { repo(path, {}, {}, summaryWithStatus(fresh)) }, byPath({ previousRepo }), {});
        QCOMPARE(result.first().dependencySummary(), summaryWithStatus(takesPrevious ? previous : fresh));
    }

    void preserveWithoutPreviousKeepsSummaryAndOrder()
    {
        const QList<GitRepository> list { repo(QStringLiteral("/r/b")),
                                          repo(QStringLiteral("/r/a"), {}, {},
                                               summaryWithStatus(DependencyHealth::Checking)) };
        // Without a previous snapshot or a cache the list comes back in its given order, not
        // sorted, and the fresh Checking summary stays.
        const QList<GitRepository> result = preserveAsyncData(list, {}, {});
        QCOMPARE(paths(result), paths(list));
        QCOMPARE(result.at(1).dependencySummary(), summaryWithStatus(DependencyHealth::Checking));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRepositoryRefreshSupport)

#include "tst_repositoryrefreshsupport.moc"
