/*
 * Exercises RepositoryScanner and its helpers (monitored paths, read diagnosis, watch-root
 * mapping) against fake reads and against real git fixtures on disk. The fakes in the anonymous
 * namespace stand in for the per-repository git read, the GitHub issue scan and the origin's
 * upload-pack. They count calls, and each can hold a call on a semaphore until the test lets it
 * go, so a test can freeze a full scan, a targeted refresh or an issue loop at a chosen step and
 * race another request against it. init() gives every test row its own scan log, and many checks
 * count or match lines in that log after a flush. Waits poll with QTRY_* or qWaitFor, so the event
 * loop keeps delivering the scanner's queued results while worker threads finish.
 */
#include "common/AddRepository.h"
#include "common/AnotherUser.h"
#include "common/GitFixture.h"
#include "common/GitModelDescriptions.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "services/core/GitCommand.h"
#include "services/core/RepositoryIdentities.h"
#include "services/core/ScanLog.h"
#include "services/github/GitHubScanner.h"
#include "services/scanning/MonitoredRepositoryPaths.h"
#include "services/scanning/RepositoryReadDiagnosis.h"
#include "services/scanning/RepositoryReadProgress.h"
#include "services/scanning/RepositoryScanner.h"
#include "services/scanning/RepositorySnapshotScan.h"
#include "services/scanning/WatchRootMapping.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Builds a snapshot on branch main with the given GitHub owner repositories, sync status and
// dependency summary, and every other field empty or default. Without arguments it is up to date
// with origin/main and has no projects. The name is the last path section, so "/r/beta" is named
// "beta", which is what the sorting test expects to see.
GitRepository makeRepo(const QString &path, const QSet<QString> &ownerRepos = {},
                       GitSyncStatus sync = GitSyncStatus::upToDate(QStringLiteral("origin/main")),
                       DependencySummary summary = DependencySummary::notApplicable())
{
    // section(-1) takes what follows the last slash: "/r/Alpha" gives "Alpha".
    const QString name = path.section(QLatin1Char('/'), -1);
    return GitRepository(path, name, QStringLiteral("main"), false,
                         { GitBranch(QStringLiteral("main"), true) }, {}, ownerRepos, {}, {}, {}, 0, {}, sync,
                         std::nullopt, summary, {}, {});
}

// A repository whose projects are found, their check still to come, as a fresh read shows it.
GitRepository makeRepoWithProjects(const QString &path)
{
    // The dependency summary holds one Node result in state Checking with no time of check (the
    // summary's second argument, which the dependency tests set to a check time). This is what
    // gives the scanner a project to check once the repository reads well.
    return makeRepo(path, {}, GitSyncStatus::upToDate(QStringLiteral("origin/main")),
                    DependencySummary({ DependencyEcosystemResult(
                                          DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                          DependencyHealth::Checking, {}, std::nullopt) },
                                      std::nullopt));
}

// The id equals the number, so two calls with the same number build equal issues and the
// issue-list comparisons can use issue(n) on both sides. The url ends in the number, so issues
// differ in it as well.
GitHubIssue issue(qint64 number, const QString &title = QStringLiteral("t"))
{
    return GitHubIssue(number, number, title, QStringLiteral("OPEN"), {}, QStringLiteral("al"),
                       QStringLiteral("2026-01-01T00:00:00Z"), std::nullopt,
                       QStringLiteral("https://x/%1").arg(number));
}

// A bridge event: issue acme/widget#4 was labeled.
GitHubBridgeEvent labeledIssue()
{
    GitHubBridgeEvent labeled;
    labeled.schemaVersion = 1;
    labeled.event = QStringLiteral("issues");
    labeled.action = QStringLiteral("labeled");
    labeled.repoFullName = QStringLiteral("acme/widget");
    // The number that the burst test's log lines name, as "/r/widget#4".
    labeled.number = 4;
    labeled.title = QStringLiteral("t");
    labeled.url = QStringLiteral("u");
    return labeled;
}

// The same single Node result in state Checking as makeRepoWithProjects uses. A snapshot carrying
// it is what the dependency loop picks up: in dependencyLoopPublishesEachSummary only a and b
// carry it, and only they are checked.
DependencySummary checkingSummary()
{
    return DependencySummary(
        { DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                    DependencyHealth::Checking, {}, std::nullopt) },
        std::nullopt);
}

// Stands in for the per-repository git scan: answers from a table, counts calls, notes any
// call on the main thread, and can hold calls until the test lets them go.
struct FakeScans
{
    // Guards snapshots, calls and slowReads, which the test thread and the scanner's worker
    // threads both touch; the atomics and the two semaphores need no lock.
    QMutex mutex;
    // The snapshot a read of each path returns; a path missing here reads as std::nullopt, which
    // the scanner treats as a failed read.
    QHash<QString, GitRepository> snapshots;
    // Reads per path, counted only after a read gets past the `holding` gate, so a held read does
    // not show here until it is released.
    QHash<QString, int> calls;
    // Set by any read that runs on the application's thread; the tests check it stays false.
    std::atomic<bool> calledOnMainThread { false };
    // While true, each read blocks on `released` before it is counted; every release() lets
    // exactly one waiting read through.
    std::atomic<bool> holding { false };
    QSemaphore released;
    // Reads of a path still to be held after they took their snapshot, until `slowReadReleased`:
    // a slow read that saw the repository as it was when it started.
    QHash<QString, int> slowReads;
    // Reads picked by holdNextRead wait here after copying their snapshot; one release() lets one
    // of them return.
    QSemaphore slowReadReleased;

    // The lambda captures this, so the FakeScans must outlive every read the scanner starts. Tests
    // that hold reads release them from a scope guard declared after the fake, which runs first
    // when the test returns.
    RepositoryScanner::ScanRepositoryHandler handler()
    {
        return [this](const QString &path) -> std::optional<GitRepository> {
            if (QThread::currentThread() == qApp->thread())
                calledOnMainThread = true;
            // Checked before the count: after release,
            // requestsDuringAScanAreMergedAndIssuedAfterIt still sees exactly one call per scan.
            // The flag is read once per call, so a call that entered while it was true waits for a
            // permit even if the test has since set it to false.
            if (holding)
                released.acquire();
            std::optional<GitRepository> snapshot;
            bool slow = false;
            {
                // The snapshot is copied under the lock, so a setVersion from the test between two
                // reads changes only the later read.
                QMutexLocker lock(&mutex);
                ++calls[path];
                if (snapshots.contains(path))
                    snapshot = snapshots.value(path);
                // Each holdNextRead is used up by one read: two holds on a path hold its next two
                // reads, and paths without one are never held here.
                if (slowReads.value(path) > 0) {
                    --slowReads[path];
                    slow = true;
                }
            }
            // Waits outside the lock, so other reads and the test's setVersion go on while this
            // read sits on the repository as it was when it started.
            if (slow)
                slowReadReleased.acquire();
            return snapshot;
        };
    }
    void holdNextRead(const QString &path)
    {
        // Adds one held read for the path; the test lets each one go with
        // slowReadReleased.release().
        QMutexLocker lock(&mutex);
        ++slowReads[path];
    }
    // The repository as the next read sees it: behind its upstream by `version` commits.
    void setVersion(const QString &path, int version)
    {
        // Replaces the snapshot under the lock. For example, setVersion(a, 1) makes later reads
        // report a as behind origin/main by 1, which shownVersion turns back into 1.
        QMutexLocker lock(&mutex);
        snapshots.insert(path,
                         makeRepo(path, {}, GitSyncStatus::behind(QStringLiteral("origin/main"), version)));
    }
    int callCount(const QString &path)
    {
        // The number of reads of `path` that got past the `holding` gate so far, 0 for a path
        // never read.
        QMutexLocker lock(&mutex);
        return calls.value(path);
    }
    int totalCalls()
    {
        // Sums the reads over all paths; the spelling and link tests use it to see that several
        // spellings of one folder cost one read in all.
        QMutexLocker lock(&mutex);
        int total = 0;
        for (int n : std::as_const(calls))
            total += n;
        return total;
    }
};

// `count` repositories "/r/00", "/r/01", …, each with a plain snapshot in `scans`.
QStringList addRepos(FakeScans &scans, int count)
{
    // Returned in creation order, which is also the sorted order of their names for up to 100
    // repositories.
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Pads to two digits: i = 3 gives "/r/03", so the paths sort as they were made.
        const QString path = QStringLiteral("/r/%1").arg(i, 2, 10, QLatin1Char('0'));
        paths.append(path);
        // Written without the mutex, so call this before any scanner that uses `scans` starts
        // reading.
        scans.snapshots.insert(path, makeRepo(path));
    }
    return paths;
}

// Stands in for the per-repository issue scan: records each visited path in call order, answers
// from `results`, with skipped where there is none, and while `holding` blocks each call on
// `released` first.
struct FakeIssues
{
    // Guards visited and results, which the issue loop's threads and the test both touch.
    QMutex mutex;
    QStringList visited;
    QHash<QString, GitHubRepoScanResult> results;
    std::atomic<bool> holding { false };
    QSemaphore released;

    RepositoryScanner::IssueScanHandler handler()
    {
        // The refresh policy is ignored; the tests only look at the visiting order and the results
        // handed back.
        return [this](const QString &path, GitHubIssueRefreshPolicy) {
            // Blocks before the visit is recorded, so count() counts only calls that got through.
            if (holding)
                released.acquire();
            QMutexLocker lock(&mutex);
            visited.append(path);
            return results.value(path, GitHubRepoScanResult::skipped());
        };
    }
    // The number of calls recorded so far, repeats of a path included.
    int count()
    {
        QMutexLocker lock(&mutex);
        return int(visited.size());
    }
};

// The issue scan for scanners whose tests do not look at issues: every repository comes back
// skipped.
GitHubRepoScanResult noIssueScan(const QString &, GitHubIssueRefreshPolicy)
{
    return GitHubRepoScanResult::skipped();
}

// Shrinks the scanner's delays to fractions of a second, so timer-driven paths finish well within
// the QTRY waits the tests use.
RepositoryScanner::Timing fastTiming()
{
    RepositoryScanner::Timing timing;
    // Delay before a request queued during a scan is issued, in seconds like the other fields
    // here.
    timing.queuedRequestDelay = 0.05;
    timing.fileWatchDebounce = 0.1;
    timing.bridgeFullIssueRefreshDelay = 0.05;
    timing.bridgeIssueRefreshDelay = 0.1;
    timing.bridgeFullIssueRefreshMinimumInterval = 0.5;
    // A configured minute lasts 0.01 s here: 5 minutes give a 0.05 s, that is 50 ms, periodic
    // timer, as timersFollowTheConfiguration checks.
    timing.secondsPerScanIntervalMinute = 0.01;
    return timing;
}

// The version FakeScans::setVersion gave the shown snapshot of `path`; -1 when it is not shown.
// The number of full scans that start from now on.
std::shared_ptr<int> countFullScans(RepositoryScanner &scanner)
{
    // A shared counter, so that it stays valid for the connected lambda after this call returns.
    // The connection's context is the scanner, so it goes away with the scanner. Only a change to
    // scanning is counted, so a scan that is already running when this is called is not.
    auto count = std::make_shared<int>(0);
    QObject::connect(&scanner, &RepositoryScanner::isScanningChanged, &scanner, [&scanner, count] {
        if (scanner.isScanning())
            ++*count;
    });
    return count;
}

// Reads back what FakeScans::setVersion wrote. A Behind status gives its count, any other status
// gives 0 (plain makeRepo snapshots are up to date), and a path the scanner does not list gives
// -1.
int shownVersion(const RepositoryScanner &scanner, const QString &path)
{
    for (const GitRepository &repo : scanner.repositories()) {
        if (repo.path() == path)
            return repo.syncStatus().kind() == GitSyncStatus::Kind::Behind ? repo.syncStatus().behindCount()
                                                                           : 0;
    }
    return -1;
}

AppConfiguration configWith(const QStringList &paths)
{
    // Every other setting keeps its default; the paths are kept in the given order and spelling.
    AppConfiguration configuration;
    configuration.repoPaths = paths;
    return configuration;
}

QString readLog(const QString &path)
{
    // Flushes first so that every line written so far is in the file. A log not yet created reads
    // as an empty string, so counts in it come out 0 rather than failing.
    ScanLog::flush();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Whether each listed repository's issue lists still wait for their first fetch.
QList<bool> waiting(const RepositoryScanner &scanner)
{
    // One entry per repository, in the scanner's listed order.
    QList<bool> result;
    for (const GitRepository &repo : scanner.repositories())
        result.append(repo.issuesNotYetFetched());
    return result;
}

// The trigger says why a scan runs. The tests pair the first flag with dependency checks, the
// second with the issue loop, the third with policy=forceRefresh in the issue log and the fourth
// with fetching; this request sets all four.
const RepositoryRefreshRequest kManualAll { RepositoryRefreshTrigger::Manual, true, true, true, true };
// What a timer tick asks for, with dependency checks only.
const RepositoryRefreshRequest kPeriodic { RepositoryRefreshTrigger::Periodic, true, false, false, false };
// No flag set: a plain git read of every repository, which is scanOnce's default.
const RepositoryRefreshRequest kGitOnly { RepositoryRefreshTrigger::Manual, false, false, false, false };

// A live scanner over real repositories, issues off and no periodic scan, that counts the
// repository scans it runs (they run on worker threads).
class CountingScanner
{
public:
    // The CountingScanner constructor; the tests built on it rely on the scanner's own first scan
    // rather than starting one.
    explicit CountingScanner(const QStringList &paths, const RepositoryScanner::Timing &timing = fastTiming())
    {
        AppConfiguration configuration = configWith(paths);
        configuration.showIssues = false;
        // An interval of 0 means no periodic scan, so only the tests' requests, file changes and
        // the scanner's first scan read anything.
        configuration.scanIntervalMinutes = 0;
        // Reads still running when the scanner is gone count into what they share with it.
        scanner = std::make_unique<RepositoryScanner>(
            configuration, true,
            [state = m_state](const QString &repo) {
                // Both flags are taken under the lock and acted on after it, so a held read never
                // blocks while holding the mutex.
                bool hold = false;
                bool holdAfter = false;
                {
                    QMutexLocker lock(&state->mutex);
                    ++state->calls[repo];
                    // remove() clears the path and reports whether it was there, so each hold
                    // applies to one read only.
                    hold = state->held.remove(repo);
                    holdAfter = state->heldAfter.remove(repo);
                }
                // A read held here waits before it looks at the repository, so its snapshot shows
                // the repository as it is after release().
                if (hold)
                    state->released.acquire();
                // The real git read, with the same second argument 0 that the other real-git
                // scanners in these tests pass.
                std::optional<GitRepository> snapshot = RepositoryScanner::scanRepositoryImpl(repo, 0);
                {
                    QMutexLocker lock(&state->mutex);
                    // Counted once the snapshot is taken: userFetchDuringTheAppsReadIsShown waits
                    // for 2 (the first scan's read plus the held one) before it fetches, knowing
                    // the held read has already looked.
                    ++state->reads[repo];
                }
                // A read held here has already taken its snapshot, so when it returns it carries
                // an older view than the repository now has.
                if (holdAfter)
                    state->released.acquire();
                return snapshot;
            },
            noIssueScan, 0.2, 0, timing);
        // Set on every scanner the tests build here and in makeScanner and makeGitScanner.
        scanner->setPersistsConfiguration(false);
    }

    ~CountingScanner()
    {
        {
            QMutexLocker lock(&m_state->mutex);
            // Lets go every read that could block: one permit for each hold not yet used up and
            // one more for a read already waiting, before the scanner is torn down.
            m_state->released.release(int(m_state->held.size() + m_state->heldAfter.size()) + 1);
        }
        // Reset here so the scanner goes before any member of this object is destroyed; reads
        // still running keep their own copy of the state.
        scanner.reset();
    }

    int calls(const QString &path)
    {
        QMutexLocker lock(&m_state->mutex);
        // Calls of the read handler for `path`, counted on entry, held or not.
        return m_state->calls.value(path);
    }
    // Reads of `path` that have taken their snapshot.
    int reads(const QString &path)
    {
        QMutexLocker lock(&m_state->mutex);
        // Counted after the snapshot, so a read held after its snapshot is already in this count.
        return m_state->reads.value(path);
    }
    // The next read of `path` waits for release() before it starts.
    void holdNextRead(const QString &path)
    {
        QMutexLocker lock(&m_state->mutex);
        // The next read of `path` waits for release() before it starts.
        m_state->held.insert(path);
    }
    // The next read of `path` takes its snapshot, then waits for release() before it returns:
    // a read still in progress.
    void holdAfterNextRead(const QString &path)
    {
        QMutexLocker lock(&m_state->mutex);
        // The next read of `path` takes its snapshot, then waits for release() before it returns.
        m_state->heldAfter.insert(path);
    }
    // One permit: lets one held read go, whether it waits before or after its snapshot.
    void release() { m_state->released.release(); }

    std::unique_ptr<RepositoryScanner> scanner;

private:
    // State shared between the test, the scanner's read handler and any read still running on a
    // worker thread.
    struct State
    {
        QMutex mutex;
        // Reads started per path, counted on entry.
        QHash<QString, int> calls;
        // Reads per path that have taken their snapshot.
        QHash<QString, int> reads;
        QSet<QString> held;
        QSet<QString> heldAfter;
        // Both kinds of held read wait on this one semaphore.
        QSemaphore released;
    };
    // Built before the constructor body runs, so the body can hand a copy to the read handler.
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Holds every fetch from `fixture`'s origin until release(): the origin answers only then, so
// the fetch is still running (and may go on writing .git) meanwhile.
class HeldOrigin
{
public:
    // Writes a shell script into a temporary directory and has git run it in place of upload-pack
    // for this fixture's fetches from origin. The script marks `started`, polls every 0.02 s for
    // `released`, then hands over to the real git upload-pack with its arguments. If the script
    // cannot be written, the origin is left as it is and fetches are not held.
    explicit HeldOrigin(GitFixture &fixture)
    {
        const QString script = m_dir.filePath(QStringLiteral("upload-pack"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // Both paths are single-quoted in the script.
        file.write("#!/bin/sh\n: > '" + QFile::encodeName(startedPath()) + "'\nwhile [ ! -e '"
                   + QFile::encodeName(releasedPath())
                   + "' ]; do sleep 0.02; done\nexec git upload-pack \"$@\"\n");
        file.close();
        // Git runs the script directly, so it must be executable by its owner.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        // remote.origin.uploadpack names the program git runs on the origin's side of a fetch; set
        // in the fixture's clone, it only affects fetches made from that clone.
        fixture.git({ QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"), script });
    }
    // Releases on the way out, so a fetch left waiting ends however the test returns.
    ~HeldOrigin() { release(); }

    // Whether a fetch has reached the origin and waits there.
    bool fetchWaits() const { return QFileInfo::exists(startedPath()); }
    void release()
    {
        // Creates the marker once: a second call finds it and does nothing, so an explicit
        // release() and the destructor's can both run.
        QFile released(releasedPath());
        if (!released.exists() && released.open(QIODevice::WriteOnly))
            released.close();
    }

private:
    QString startedPath() const { return m_dir.filePath(QStringLiteral("started")); }
    QString releasedPath() const { return m_dir.filePath(QStringLiteral("released")); }

    // Holds the script and both marker files, and removes them when the object goes.
    QTemporaryDir m_dir;
};

} // namespace

// Each private slot is a test; init() runs before each one, once per data row.
class TestRepositoryScanner : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the logs of every test in this run.
    QTemporaryDir m_logDir;
    // The log file of the test now running, set by init().
    QString m_logPath;

    // A scanner over the fake reads, with the fake issue scan when `issues` is given and
    // noIssueScan otherwise. showIssues = false is how tests turn the issue side off.
    std::unique_ptr<RepositoryScanner> makeScanner(FakeScans &scans, FakeIssues *issues,
                                                   const QStringList &paths, bool showIssues = true)
    {
        // Uses the paths as given; duplicates and other spellings are left for the scanner to
        // resolve.
        AppConfiguration configuration = configWith(paths);
        configuration.showIssues = showIssues;
        auto scanner = std::make_unique<RepositoryScanner>(
            configuration, false, scans.handler(),
            issues ? issues->handler() : RepositoryScanner::IssueScanHandler(noIssueScan), 0.2, 0,
            fastTiming());
        scanner->setPersistsConfiguration(false);
        return scanner;
    }

    // A scanner that runs the real git scan, issues off.
    std::unique_ptr<RepositoryScanner> makeGitScanner(const QStringList &paths)
    {
        // Reads real repositories with scanRepositoryImpl on the scanner's worker threads, for the
        // tests that break git fixtures on disk.
        AppConfiguration configuration = configWith(paths);
        configuration.showIssues = false;
        auto scanner = std::make_unique<RepositoryScanner>(
            configuration, false,
            [](const QString &p) { return RepositoryScanner::scanRepositoryImpl(p, 0); }, noIssueScan, 0.2, 0,
            fastTiming());
        scanner->setPersistsConfiguration(false);
        return scanner;
    }

    // Asks for one full scan and waits up to 20 s, as real git reads can take seconds, for
    // scanning to end.
    void scanOnce(RepositoryScanner &scanner, const RepositoryRefreshRequest &request = kGitOnly)
    {
        scanner.requestRefresh(request);
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 20000);
    }

private Q_SLOTS:
    void init()
    {
        // Names the log after the test and its data row, spaces turned to underscores: the row
        // "corrupt index" of failedReadAfterAGoodSnapshotIsMarked writes
        // "scan-failedReadAfterAGoodSnapshotIsMarked-corrupt_index.log". Tests without data get
        // "scan-<name>-.log".
        m_logPath = m_logDir.filePath(QStringLiteral("scan-%1-%2.log")
                                          .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                          .arg(QString::fromLatin1(QTest::currentDataTag())
                                                   .replace(QLatin1Char(' '), QLatin1Char('_'))));
        // From here on every ScanLog line goes to this file, so readLog sees only this row's
        // lines.
        ScanLog::setLogFilePathForTesting(m_logPath);
    }

    void fullScanPublishesSortedSnapshotsOffTheMainThread()
    {
        // Runs with the fake reads, so the scanner's sorting, merging and counting are seen apart
        // from git.
        FakeScans scans;
        for (const QString &path :
             { QStringLiteral("/r/beta"), QStringLiteral("/r/Alpha"), QStringLiteral("/r/gamma") })
            scans.snapshots.insert(path, makeRepo(path));
        // gamma's snapshot differs from the plain ones: branch feature, another current-branch
        // value and no upstream. Alpha and beta have the same plain shape, so the single dirty
        // repository expected below can only be gamma.
        scans.snapshots[QStringLiteral("/r/gamma")] = GitRepository(
            QStringLiteral("/r/gamma"), QStringLiteral("gamma"), QStringLiteral("x"), false,
            { GitBranch(QStringLiteral("feature"), true) }, {}, {}, {}, {}, {}, 0, {},
            GitSyncStatus::noUpstream(), std::nullopt, DependencySummary::notApplicable(), {}, {});
        // "/r/beta" is listed twice; the scanner keeps one entry and reads it once.
        auto scanner = makeScanner(scans, nullptr,
                                   { QStringLiteral("/r/beta"), QStringLiteral("/r/Alpha"),
                                     QStringLiteral("/r/gamma"), QStringLiteral("/r/beta") });
        // Counts publications during the whole scan.
        QSignalSpy published(scanner.get(), &RepositoryScanner::repositoriesChanged);
        scanOnce(*scanner);

        // Sorted by name, not by configured order, in which beta came first.
        QCOMPARE(names(scanner->repositories()),
                 (QStringList { QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma") }));
        // A single publication for the whole scan.
        QCOMPARE(published.count(), 1);
        // Read once even though it is listed twice.
        QCOMPARE(scans.callCount(QStringLiteral("/r/beta")), 1); // listed twice, scanned once
        QCOMPARE(scanner->dirtyRepoCount(), 1);
        QVERIFY(scanner->lastScan().has_value());
        // Every read ran off the application's thread.
        QVERIFY(!scans.calledOnMainThread);
    }

    void firstScanShowsWhatIsReadyWhileASlowRepositoryHoldsIt()
    {
        // Four repositories, one of which blocks, so the first scan cannot end until the test lets
        // it.
        const QStringList paths { QStringLiteral("/r/a"), QStringLiteral("/r/b"), QStringLiteral("/r/slow"),
                                  QStringLiteral("/r/c") };
        QSemaphore slowReleased;
        std::atomic<bool> holdSlow { true };
        // /r/slow blocks on slowReleased while holdSlow is true; each of its reads needs one
        // release.
        auto handler = [&](const QString &path) -> std::optional<GitRepository> {
            if (path == QStringLiteral("/r/slow") && holdSlow)
                slowReleased.acquire();
            return makeRepo(path);
        };
        RepositoryScanner::Timing timing = fastTiming();
        // 0.05 s into the first scan, whatever has been read so far is published.
        timing.firstPictureInterval = 0.05;
        RepositoryScanner scanner(configWith(paths), false, handler, noIssueScan, 0.2, 0, timing);
        scanner.setPersistsConfiguration(false);

        scanner.requestRefresh(kGitOnly);
        // The test expects only a and b in the first picture: c, listed after slow, is not shown
        // while slow holds the scan.
        QTRY_COMPARE_WITH_TIMEOUT(names(scanner.repositories()),
                                  (QStringList { QStringLiteral("a"), QStringLiteral("b") }), 10000);
        // The first picture is published while the scan is still running.
        QVERIFY(scanner.isScanning());
        slowReleased.release();
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 10000);
        QCOMPARE(scanner.repositories().size(), 4);
        // Logged once, with the count of 2 it showed.
        QCOMPARE(readLog(m_logPath).count(QStringLiteral("SCAN first picture: 2 repositories after ")), 1);

        // Later scans publish once, at their end.
        QSignalSpy published(&scanner, &RepositoryScanner::repositoriesChanged);
        // A second scan; holdSlow is still true, so slow blocks again.
        scanner.requestRefresh(kGitOnly);
        // 200 ms is well past the 0.05 s first-picture interval, yet nothing is published below: a
        // first picture belongs only to the first scan.
        QTest::qWait(200);
        QVERIFY(scanner.isScanning());
        QCOMPARE(published.count(), 0);
        slowReleased.release();
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 10000);
        QCOMPARE(published.count(), 1);
        // Still a single first-picture line in the whole log.
        QCOMPARE(readLog(m_logPath).count(QStringLiteral("SCAN first picture")), 1);
        // No later read of slow blocks on a semaphore no one releases.
        holdSlow = false;
    }

    // Until every configured repository has been read once (a snapshot or a read problem), the
    // scanner says how far it has got; a repository added later counts as not read until read.
    void readProgressCountsFirstReadsAndAddedRepositories()
    {
        // Four repositories: "/r//b/" is another spelling of "/r/b".
        const QStringList paths { QStringLiteral("/r/a"), QStringLiteral("/r/b"), QStringLiteral("/r/slow"),
                                  QStringLiteral("/r/missing"), QStringLiteral("/r//b/") };
        // /r/missing reads as a failure and /r/slow blocks, so the count can be seen both part way
        // and at its end.
        QSemaphore slowReleased;
        std::atomic<bool> holdSlow { true };
        // /r/missing answers std::nullopt, the fake's form of a failed read.
        auto handler = [&](const QString &path) -> std::optional<GitRepository> {
            if (path == QStringLiteral("/r/slow") && holdSlow)
                slowReleased.acquire();
            if (path == QStringLiteral("/r/missing"))
                return std::nullopt;
            return makeRepo(path);
        };
        RepositoryScanner::Timing timing = fastTiming();
        timing.firstPictureInterval = 0.05;
        RepositoryScanner scanner(configWith(paths), false, handler, noIssueScan, 0.2, 0, timing);
        scanner.setPersistsConfiguration(false);
        // A failed check must not leave the slow read waiting.
        const auto releaseOnExit = qScopeGuard([&] {
            if (holdSlow.exchange(false))
                slowReleased.release();
        });
        QSignalSpy progressChanged(&scanner, &RepositoryScanner::readProgressChanged);
        // Pairs how many configured repositories have been read with how many there are.
        const auto progress = [&scanner] {
            return qMakePair(scanner.readProgress().readCount(), scanner.readProgress().configuredCount());
        };
        // Before any scan, 0 of 4: "/r//b/" counts with "/r/b".
        QCOMPARE(progress(), qMakePair(0, 4));
        QVERIFY(!scanner.readProgress().isComplete());

        scanner.requestRefresh(kGitOnly);
        QTRY_COMPARE_WITH_TIMEOUT(names(scanner.repositories()),
                                  (QStringList { QStringLiteral("a"), QStringLiteral("b") }), 10000);
        // a and b read, slow held, and missing not yet counted: 2 of 4.
        QCOMPARE(progress(), qMakePair(2, 4));
        QVERIFY(!scanner.readProgress().isComplete());
        // Progress changes are signalled while the first scan runs.
        QVERIFY(progressChanged.count() >= 1);

        holdSlow = false;
        slowReleased.release();
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 10000);
        // The unreadable repository counts as read: what is wrong with it is known.
        QCOMPARE(progress(), qMakePair(4, 4));
        QVERIFY(scanner.readProgress().isComplete());

        // The scan an added repository sets off publishes only at its end.
        progressChanged.clear();
        // An empty result means the path was not already monitored;
        // pathsThroughALinkAreOneRepository shows the result naming the existing path otherwise.
        QVERIFY(!addRepoAndWait(scanner, QStringLiteral("/r/added")));
        // 5 configured, 4 read: the added path counts as unread until its scan has read it.
        QCOMPARE(progress(), qMakePair(4, 5));
        QVERIFY(!scanner.readProgress().isComplete());
        // One change signal for the added path so far; its read is counted when that scan
        // publishes.
        QCOMPARE(progressChanged.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 10000);
        QCOMPARE(progress(), qMakePair(5, 5));

        // A removed repository leaves the count; added again, it waits for its read once more.
        scanner.removeRepoByPath(QStringLiteral("/r/added"));
        // The removed path leaves both counts at once, before any scan.
        QCOMPARE(progress(), qMakePair(4, 4));
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 10000);
        // The same path added again starts unread.
        QVERIFY(!addRepoAndWait(scanner, QStringLiteral("/r/added")));
        QCOMPARE(progress(), qMakePair(4, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 10000);
        // Read again, the count is back to 5 of 5.
        QCOMPARE(progress(), qMakePair(5, 5));
    }

    void requestsDuringAScanAreMergedAndIssuedAfterIt()
    {
        // One repository whose reads can be held, to keep a scan running while more requests
        // arrive.
        FakeScans scans;
        scans.snapshots.insert(QStringLiteral("/r/a"), makeRepo(QStringLiteral("/r/a")));
        auto scanner = makeScanner(scans, nullptr, { QStringLiteral("/r/a") });
        QList<RepositoryRefreshRequest> started;
        // Records the request of each scan as it starts.
        connect(scanner.get(), &RepositoryScanner::isScanningChanged, scanner.get(), [&] {
            if (scanner->isScanning())
                started.append(*scanner->activeRefreshRequest());
        });

        // Holds the first scan's read, so the scan stays running while the three requests below
        // arrive.
        scans.holding = true;
        scanner->requestRefresh(kPeriodic);
        scanner->requestRefresh({ RepositoryRefreshTrigger::Manual, false, true, false, false });
        scanner->requestRefresh({ RepositoryRefreshTrigger::Periodic, false, false, false, true });
        scanner->requestRefresh({ RepositoryRefreshTrigger::FileSystemEvent, false, false, true, false });
        // Only the periodic scan has started; the other three requests wait, merged into one.
        QCOMPARE(started.size(), 1);
        // Traced: the three waiting requests ask for issues, a fetch and a forced issue refresh,
        // with triggers Manual, Periodic and FileSystemEvent. The merge keeps every flag any of
        // them set and takes Manual as the trigger. The dependency flag stays false, since only
        // the running kPeriodic scan asked for it.
        const RepositoryRefreshRequest merged { RepositoryRefreshTrigger::Manual, false, true, true, true };
        QCOMPARE(scanner->queuedRefreshRequest(), std::optional<RepositoryRefreshRequest>(merged));

        // Cleared before the permit, so the queued scan's read does not wait again.
        scans.holding = false;
        scans.released.release();
        // The merged request starts as a second scan once the first ends.
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 5000);
        QCOMPARE(started.at(0), kPeriodic);
        QCOMPARE(started.at(1), merged);
        QTRY_VERIFY(!scanner->isScanning());
        // One read per scan.
        QCOMPARE(scans.callCount(QStringLiteral("/r/a")), 2);
        // Nothing is left queued after the merged scan.
        QVERIFY(!scanner->queuedRefreshRequest());
    }

    void deletedRepositoryIsKeptThenDropped()
    {
        // Made on the heap, so that the repository can be deleted part way through the test.
        auto *fixture = new GitFixture(QStringLiteral("doomed"));
        const QString path = fixture->path();
        // Reads the real repository with git.
        const auto scanner = makeGitScanner({ path });
        scanOnce(*scanner);
        QCOMPARE(scanner->repositories().size(), 1);

        // The fixture's destructor takes the working tree and its origin with it.
        delete fixture; // removes the working tree and its origin
        QVERIFY(!QFileInfo::exists(path));
        // First failed scan after a good one: the old snapshot is kept as it was, and nothing is
        // dropped yet.
        scanOnce(*scanner);
        QCOMPARE(scanner->repositories().size(), 1);
        QVERIFY(!scanner->repositories().constFirst().isPlaceholder());
        QVERIFY(!readLog(m_logPath).contains(QStringLiteral("DROPPING STALE SNAPSHOT")));

        // The snapshot goes; a placeholder keeps the path in the list.
        scanOnce(*scanner);
        // The second failure in a row drops the snapshot.
        QCOMPARE(scanner->repositories().size(), 1);
        QVERIFY(scanner->repositories().constFirst().isPlaceholder());
        // The log line names the repository, the count of consecutive failures and the reason.
        QVERIFY(readLog(m_logPath).contains(QStringLiteral("DROPPING STALE SNAPSHOT doomed: 2 consecutive "
                                                           "scan failures at %1 \u2014 path does not exist")
                                                .arg(path)));
        // Dropped once; the placeholder is not a snapshot to drop again.
        scanOnce(*scanner);
        // A further failed scan logs no second drop.
        QCOMPARE(readLog(m_logPath).count(QStringLiteral("DROPPING STALE SNAPSHOT")), 1);
    }

    // A repository read well once and then no more stays listed, marked with why: a kept snapshot
    // carries the problem (and is not clean), and where it is dropped a placeholder without git
    // facts takes its place. A targeted refresh marks it too, without waiting for a full scan.
    void failedReadAfterAGoodSnapshotIsMarked_data()
    {
        // What is broken in the fixture: "index" and "HEAD" are overwritten with junk, "delete"
        // removes the folder, "strip" removes only .git.
        QTest::addColumn<QString>("fault");
        // The RepositoryReadProblem::Kind expected, as an int for the data table.
        QTest::addColumn<int>("kind");
        // Part of git's own words that the problem keeps.
        QTest::addColumn<QString>("detail");
        // Whether two failed full scans in a row leave a placeholder rather than the kept
        // snapshot.
        QTest::addColumn<bool>("placeholderAfterTwo");
        using Kind = RepositoryReadProblem::Kind;
        // A corrupt index still lets git find the repository, so the problem is git failing with
        // its own message.
        QTest::newRow("corrupt index") << QStringLiteral("index") << int(Kind::GitFailed)
                                       << QStringLiteral("index file smaller than expected") << false;
        QTest::newRow("corrupt HEAD")
            << QStringLiteral("HEAD") << int(Kind::NotARepository) << QString() << false;
        // The folder-gone rows get a placeholder after two failed full scans, as in
        // deletedRepositoryIsKeptThenDropped.
        QTest::newRow("deleted folder")
            << QStringLiteral("delete") << int(Kind::Missing) << QString() << true;
        QTest::newRow("stripped of .git")
            << QStringLiteral("strip") << int(Kind::NotARepository) << QString() << true;
    }

    void failedReadAfterAGoodSnapshotIsMarked()
    {
        QFETCH(QString, fault);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(bool, placeholderAfterTwo);
        // A real repository that reads clean before it is broken.
        GitFixture fixture(QStringLiteral("broken"));
        const QString path = fixture.path();
        const auto scanner = makeGitScanner({ path });
        scanOnce(*scanner);
        QCOMPARE(scanner->repositories().size(), 1);
        QVERIFY(scanner->repositories().constFirst().isClean());
        QVERIFY(!scanner->repositories().constFirst().readProblem());

        // Broken after the first good read, so the scanner holds a good snapshot to keep or drop.
        if (fault == QLatin1String("index") || fault == QLatin1String("HEAD"))
            fixture.writeFile(QStringLiteral(".git/") + fault, "junk\n");
        else if (fault == QLatin1String("delete"))
            QVERIFY(QDir(path).removeRecursively());
        else
            QVERIFY(QDir(path + QStringLiteral("/.git")).removeRecursively());

        // Checks what the one listed entry shows. A kept snapshot keeps its branches and a
        // placeholder has none. Either way the entry carries the problem, is not clean, counts as
        // dirty, and readProblemFor returns the same problem.
        const auto check = [&](bool placeholder) {
            QCOMPARE(scanner->repositories().size(), 1);
            const GitRepository &shown = scanner->repositories().constFirst();
            QCOMPARE(shown.path(), path);
            QCOMPARE(shown.name(), QStringLiteral("broken"));
            QVERIFY(shown.readProblem());
            QCOMPARE(int(shown.readProblem()->kind()), kind);
            // An empty expected detail means the problem must carry no detail; otherwise the
            // detail contains the expected part of git's message.
            QVERIFY2(detail.isEmpty() ? shown.readProblem()->detail().isEmpty()
                                      : shown.readProblem()->detail().contains(detail),
                     qPrintable(shown.readProblem()->detail()));
            QVERIFY(!shown.isClean());
            QCOMPARE(shown.isPlaceholder(), placeholder);
            QCOMPARE(shown.branches().isEmpty(), placeholder);
            QCOMPARE(scanner->dirtyRepoCount(), 1);
            QCOMPARE(scanner->readProblemFor(path), shown.readProblem());
        };
        // A targeted refresh marks the repository at once, before any full scan.
        scanner->refreshGitForRepo(path);
        // Waits for the mark, then for the refresh to finish, before checking.
        QTRY_VERIFY_WITH_TIMEOUT(scanner->repositories().constFirst().readProblem().has_value(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(scanner->gitScanInProgressForRepo().isEmpty(), 20000);
        // After one failed read the snapshot is kept, in every row.
        check(false);
        // Full scan 1 keeps the snapshot in every row. From scan 2 on, the folder-gone rows show a
        // placeholder, while the corrupt index and HEAD rows keep their snapshot through all
        // three.
        for (int scan = 1; scan <= 3; ++scan) {
            scanOnce(*scanner);
            check(placeholderAfterTwo && scan >= 2);
        }

        // Mended: the next targeted refresh clears the mark, here and in the unreadable list.
        if (fault != QLatin1String("index"))
            return;
        // Only the corrupt index can be mended in place: removing it and running git reset writes
        // a new one.
        QVERIFY(QFile::remove(path + QStringLiteral("/.git/index")));
        fixture.git({ QStringLiteral("reset"), QStringLiteral("-q") });
        scanner->refreshGitForRepo(path);
        // The targeted refresh alone clears the mark.
        QTRY_VERIFY_WITH_TIMEOUT(!scanner->repositories().constFirst().readProblem(), 20000);
        QVERIFY(scanner->repositories().constFirst().isClean());
        QVERIFY(scanner->unreadableRepositories().isEmpty());
    }

    // The newest read of a repository stands, whether it went well or failed: a full scan that
    // read it before a targeted refresh did puts back neither its older snapshot nor its older
    // failure when it publishes.
    void newerTargetedReadOutlastsTheScan_data()
    {
        // Whether a reads well before the second full scan.
        QTest::addColumn<bool>("readBefore");
        // Whether the second full scan reads a well.
        QTest::addColumn<bool>("scanReads");
        // Whether the targeted refresh, run while that scan stays in b, reads a well.
        QTest::addColumn<bool>("targetedReads");
        QTest::newRow("scan read it, then it broke") << true << true << false;
        QTest::newRow("scan failed, then it was mended") << true << false << true;
        QTest::newRow("never read, scan failed, then it was mended") << false << false << true;
    }

    void newerTargetedReadOutlastsTheScan()
    {
        QFETCH(bool, readBefore);
        QFETCH(bool, scanReads);
        QFETCH(bool, targetedReads);
        // Two fake repositories; the scan reads a and is then held in b.
        FakeScans scans;
        const QStringList paths = addRepos(scans, 2);
        const QString a = paths.at(0);
        const QString b = paths.at(1);
        // Adds or removes a's snapshot under the mutex, as reads may be running.
        const auto setReadable = [&](bool readable) {
            QMutexLocker lock(&scans.mutex);
            if (readable)
                scans.snapshots.insert(a, makeRepo(a));
            else
                scans.snapshots.remove(a);
        };
        setReadable(readBefore);
        auto scanner = makeScanner(scans, nullptr, paths, false);
        scanOnce(*scanner);
        QCOMPARE(scanner->repositories().size(), 2);
        // Up to four permits on the way out, so a read still held when a check fails is let go.
        const auto release = qScopeGuard([&] { scans.slowReadReleased.release(4); });

        setReadable(scanReads);
        scans.holdNextRead(b); // the scan has read a and stays in b
        scanner->requestRefresh(kGitOnly);
        // Two reads of b, the first scan's and the held one, so the second scan has already read
        // a.
        QTRY_COMPARE(scans.callCount(b), 2);
        // Sets what the targeted read, which starts after the scan read a, will find.
        setReadable(targetedReads);
        scanner->refreshGitForRepo(a);
        QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        // Three reads of a: the first scan, the second scan and the targeted refresh.
        QCOMPARE(scans.callCount(a), 3);

        // The targeted read's outcome must show, before and after the scan publishes. In every row
        // the placeholder expression comes out false: where the targeted read fails, a was read
        // well before.
        const auto check = [&] {
            QCOMPARE(scanner->repositories().size(), 2);
            const GitRepository &shown = scanner->repositories().constFirst();
            QCOMPARE(shown.path(), a);
            QCOMPARE(shown.readProblem().has_value(), !targetedReads);
            QCOMPARE(shown.isPlaceholder(), !targetedReads && !readBefore && !scanReads);
            QCOMPARE(scanner->readProblemFor(a).has_value(), !targetedReads);
            QCOMPARE(scanner->unreadableRepositories().size(), targetedReads ? 0 : 1);
        };
        // Checked while the scan is still held in b.
        check();
        // Lets b's held read go, so the scan ends and publishes.
        scans.slowReadReleased.release();
        QTRY_VERIFY(!scanner->isScanning());
        // The scan's publication changes none of this.
        check();
        // The scan read a only once; the count did not grow.
        QCOMPARE(scans.callCount(a), 3);
    }

    // A targeted read that started before a full scan read the repository gives way to the scan's
    // outcome when it finishes last, whether it failed or went well.
    void olderTargetedReadGivesWayToTheScan_data()
    {
        QTest::addColumn<bool>("targetedReads");
        QTest::newRow("older failure") << false;
        QTest::newRow("older success") << true;
    }

    void olderTargetedReadGivesWayToTheScan()
    {
        // Whether the older targeted read goes well; the full scan that finishes before it sees
        // the opposite.
        QFETCH(bool, targetedReads);
        FakeScans scans;
        // A single fake repository, "/r/00".
        const QString a = addRepos(scans, 1).constFirst();
        const auto setReadable = [&](bool readable) {
            QMutexLocker lock(&scans.mutex);
            if (readable)
                scans.snapshots.insert(a, makeRepo(a));
            else
                scans.snapshots.remove(a);
        };
        // The first scan sees the opposite of what the targeted read will see.
        setReadable(!targetedReads);
        auto scanner = makeScanner(scans, nullptr, { a }, false);
        scanOnce(*scanner);
        const auto release = qScopeGuard([&] { scans.slowReadReleased.release(4); });

        // The targeted read copies this state, then waits.
        setReadable(targetedReads);
        scans.holdNextRead(a);
        scanner->refreshGitForRepo(a);
        // The second call is the held targeted read: it has taken its snapshot.
        QTRY_COMPARE(scans.callCount(a), 2);
        // The state flips back before the full scan, so the scan sees the opposite of the targeted
        // read.
        setReadable(!targetedReads);
        scanOnce(*scanner);
        // The scan's outcome: a problem exactly when the targeted read went well, since the scan
        // saw a unreadable then.
        QCOMPARE(scanner->repositories().constFirst().readProblem().has_value(), targetedReads);

        // Lets the older targeted read finish after the scan.
        scans.slowReadReleased.release();
        QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        QCOMPARE(scanner->repositories().size(), 1);
        // The scan's newer outcome still stands after the older targeted read finishes.
        QCOMPARE(scanner->repositories().constFirst().readProblem().has_value(), targetedReads);
        // The unreadable list agrees with the shown entry.
        QCOMPARE(scanner->unreadableRepositories().size(), targetedReads ? 1 : 0);
    }

    void targetedGitRefreshRunsOnceAtATimeAndReplaysOnce()
    {
        // One repository whose targeted refreshes can be held while more are asked for.
        FakeScans scans;
        const QString path = QStringLiteral("/r/a");
        scans.snapshots.insert(path, makeRepo(path));
        auto scanner = makeScanner(scans, nullptr, { path });
        scanOnce(*scanner);
        QCOMPARE(scans.callCount(path), 1);

        // Holds the targeted refresh's read, so it stays in progress while the calls below arrive.
        scans.holding = true;
        scanner->refreshGitForRepo(path);
        // Marked in progress as soon as it is asked for.
        QVERIFY(scanner->gitScanInProgressForRepo().contains(path));
        // Three more requests for the same path while one runs.
        scanner->refreshGitForRepo(path);
        scanner->refreshGitForRepo(path);
        scanner->refreshGitForRepo(path);
        // A path that is not configured is ignored: it is never read.
        scanner->refreshGitForRepo(QStringLiteral("/r/unknown"));
        scanner->syncRepo(path); // a fast-forward while a git refresh runs is dropped
        // Cleared before the permit, so the replay's read does not wait.
        scans.holding = false;
        scans.released.release();
        QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        // Three reads: the full scan, the held refresh, and one replay that stands for the three
        // repeated requests; the fast-forward was dropped.
        QTRY_COMPARE(scans.callCount(path), 3);
        // 50 ms more shows no further replay.
        QTest::qWait(50);
        QCOMPARE(scans.callCount(path), 3);
        // The unconfigured path was never read.
        QCOMPARE(scans.callCount(QStringLiteral("/r/unknown")), 0);
    }

    void gitRefreshAskedDuringAFastForwardRunsAfterIt()
    {
        FakeScans scans;
        const QString path = QStringLiteral("/r/a");
        // Behind by 1, so a fast-forward has something to do.
        scans.snapshots.insert(path,
                               makeRepo(path, {}, GitSyncStatus::behind(QStringLiteral("origin/main"), 1)));
        auto scanner = makeScanner(scans, nullptr, { path });
        scanOnce(*scanner);
        QCOMPARE(scans.callCount(path), 1);

        scans.holding = true;
        // Held on its first read, so the fast-forward stays in progress.
        scanner->syncRepo(path);
        QVERIFY(scanner->gitScanInProgressForRepo().contains(path));
        // Asked while the fast-forward is held.
        scanner->refreshGitForRepo(path); // queued behind the fast-forward
        scans.holding = false;
        scans.released.release();
        // The full scan, the fast-forward's two snapshots, then the queued refresh.
        QTRY_COMPARE(scans.callCount(path), 4);
        QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        // 50 ms later there is no fifth read.
        QTest::qWait(50);
        QCOMPARE(scans.callCount(path), 4);
    }

    void fastForwardBringsABehindRepositoryUpToItsUpstream()
    {
        // A real repository with an origin that can move ahead of it.
        GitFixture fixture(QStringLiteral("behind"));
        // Two commits on main pushed to the origin from another clone.
        fixture.pushFromOtherClone(QStringLiteral("main"), 2);
        const auto scanner = makeGitScanner({ fixture.path() });
        scanOnce(*scanner);
        // The plain scan finds the clone behind by the two pushed commits.
        QCOMPARE(scanner->repositories().at(0).syncStatus(),
                 GitSyncStatus::behind(QStringLiteral("origin/main"), 2));

        // Marked in progress as soon as it is asked for, then left to run for real.
        scanner->syncRepo(fixture.path());
        QVERIFY(scanner->gitScanInProgressForRepo().contains(fixture.path()));
        QTRY_VERIFY_WITH_TIMEOUT(scanner->gitScanInProgressForRepo().isEmpty(), 20000);
        // After the fast-forward the clone matches its upstream.
        QCOMPARE(scanner->repositories().at(0).syncStatus(),
                 GitSyncStatus::upToDate(QStringLiteral("origin/main")));
    }

    // A Scan whose fetch fails says so with git's reason, and keeps saying it through refreshes
    // and Scans without a fetch, until a fetch works again and finds what the remote got.
    void failedFetchIsShownUntilAFetchWorks()
    {
        // A real repository whose origin gets two commits from another clone and is then moved
        // away.
        GitFixture fixture(QStringLiteral("moved"));
        QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath(QStringLiteral("other"));
        // The other clone pushes two commits, which a working fetch finds as behind by 2.
        fixture.git({ QStringLiteral("clone"), QStringLiteral("-q"), fixture.originPath(), other });
        fixture.addCommits(2, other);
        fixture.git({ QStringLiteral("push"), QStringLiteral("-q") }, other);
        const auto scanner = makeGitScanner({ fixture.path() });
        // Only the fetch flag set.
        const RepositoryRefreshRequest withFetch { RepositoryRefreshTrigger::Manual, false, false, false,
                                                   true };
        const QString moved = fixture.originPath() + QStringLiteral(".moved");
        // With its origin renamed, every fetch fails; the guard puts it back if a check fails
        // first.
        QVERIFY(QDir().rename(fixture.originPath(), moved));
        auto restore = qScopeGuard([&] { QDir().rename(moved, fixture.originPath()); });
        const auto shown = [&] {
            return scanner->repositories().at(0);
        };

        scanOnce(*scanner, withFetch);
        QVERIFY(shown().fetchFailure());
        // The failure keeps git's own words and names the origin's path.
        QVERIFY2(shown().fetchFailure()->contains(QLatin1String("does not appear to be a git repository")),
                 qPrintable(*shown().fetchFailure()));
        QVERIFY2(shown().fetchFailure()->contains(fixture.originPath()), qPrintable(*shown().fetchFailure()));
        // No fetch got through, so the clone still matches the origin/main it last knew.
        QCOMPARE(shown().syncStatus().kind(), GitSyncStatus::Kind::UpToDate);

        // Neither a targeted refresh nor a full scan without a fetch clears the failure.
        scanner->refreshGitForRepo(fixture.path());
        QTRY_VERIFY_WITH_TIMEOUT(scanner->gitScanInProgressForRepo().isEmpty(), 20000);
        QVERIFY(shown().fetchFailure());
        scanOnce(*scanner);
        QVERIFY(shown().fetchFailure());

        // The guard is dismissed, since the origin is put back by hand just below.
        restore.dismiss();
        QVERIFY(QDir().rename(moved, fixture.originPath()));
        scanOnce(*scanner, withFetch);
        // A fetch that works clears the failure.
        QCOMPARE(shown().fetchFailure(), std::nullopt);
        // and finds the two commits pushed while it failed.
        QCOMPARE(shown().syncStatus(), GitSyncStatus::behind(QStringLiteral("origin/main"), 2));
    }

    // A repository that cannot be read says only that: no fetch failure is shown for it, and
    // a fetch that failed while it could not be read is not kept for after it is mended. A
    // failure seen while it could be read stands until a fetch works.
    void unreadableRepositoryShowsNoFetchFailure_data()
    {
        // Whether a fetch fails while the repository can still be read.
        QTest::addColumn<bool>("fetchFailedBefore");
        QTest::newRow("fetch failed while readable") << true;
        QTest::newRow("fetch failed only while unreadable") << false;
    }

    void unreadableRepositoryShowsNoFetchFailure()
    {
        QFETCH(bool, fetchFailedBefore);
        // A real repository whose origin is moved away, so every fetch fails.
        GitFixture fixture(QStringLiteral("unreadable"));
        const auto scanner = makeGitScanner({ fixture.path() });
        const RepositoryRefreshRequest withFetch { RepositoryRefreshTrigger::Manual, false, false, false,
                                                   true };
        const QString moved = fixture.originPath() + QStringLiteral(".moved");
        QVERIFY(QDir().rename(fixture.originPath(), moved));
        auto restore = qScopeGuard([&] { QDir().rename(moved, fixture.originPath()); });
        const auto shown = [&] {
            return scanner->repositories().at(0);
        };
        // One row fetches, and fails, while the repository reads well; the other does a plain scan
        // without a fetch.
        scanOnce(*scanner, fetchFailedBefore ? withFetch : kGitOnly);
        QCOMPARE(shown().fetchFailure().has_value(), fetchFailedBefore);

        // A corrupt index makes the repository unreadable.
        fixture.writeFile(QStringLiteral(".git/index"), "junk\n");
        scanner->refreshGitForRepo(fixture.path());
        QTRY_VERIFY_WITH_TIMEOUT(scanner->gitScanInProgressForRepo().isEmpty(), 20000);
        QVERIFY(shown().readProblem());
        // Unreadable, it shows no fetch failure even in the row where one was seen.
        QCOMPARE(shown().fetchFailure(), std::nullopt);
        // A full scan that fetches while it is unreadable.
        scanOnce(*scanner, withFetch);
        QVERIFY(shown().readProblem());
        // The snapshot from before the index broke is still kept, after a single failed full scan.
        QVERIFY(!shown().isPlaceholder());
        QCOMPARE(shown().fetchFailure(), std::nullopt);

        // Mended: the index is removed and rebuilt.
        QVERIFY(QFile::remove(fixture.path() + QStringLiteral("/.git/index")));
        fixture.git({ QStringLiteral("reset"), QStringLiteral("-q") });
        scanOnce(*scanner);
        QVERIFY(!shown().readProblem());
        // Readable again, it shows the failure from before it broke, if there was one, and not the
        // one from the fetch while it was unreadable.
        QCOMPARE(shown().fetchFailure().has_value(), fetchFailedBefore);
    }

    // A repository taken out of the configuration forgets why its last fetch and fast-forward
    // failed: put back as it was, it shows no stale reason.
    void removedRepositoryForgetsWhyItsFetchAndFastForwardFailed_data()
    {
        // Whether the repository leaves through the settings for a whole scan or is removed and
        // added back while a scan runs.
        QTest::addColumn<bool>("throughSettings");
        QTest::newRow("removed and added again at once") << false;
        QTest::newRow("left out of the configuration for a scan") << true;
    }

    void removedRepositoryForgetsWhyItsFetchAndFastForwardFailed()
    {
        QFETCH(bool, throughSettings);
        FakeScans scans;
        // Two fake repositories; the first path is replaced below by a real folder.
        QStringList paths = addRepos(scans, 2);
        // A ".git" that git refuses: every fetch and pull there fails, while reads (faked) work.
        QTemporaryDir dir;
        // A real folder with an empty .git directory, which git will not work with; its reads
        // still come from the fake with version 1.
        const QString a = dir.filePath(QStringLiteral("a"));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/.git")));
        paths[0] = a;
        scans.setVersion(a, 1);
        auto scanner = makeScanner(scans, nullptr, paths, false);
        const auto shownFetchFailure = [&] {
            for (const GitRepository &repo : scanner->repositories()) {
                if (repo.path() == a)
                    return repo.fetchFailure();
            }
            return std::optional<QString>();
        };
        // A fetch-only scan: the fetch in a fails and the failure is shown.
        scanOnce(*scanner, { RepositoryRefreshTrigger::Manual, false, false, false, true });
        QVERIFY(shownFetchFailure());
        // The fast-forward fails too, and the scanner keeps why.
        scanner->syncRepo(a);
        QTRY_VERIFY_WITH_TIMEOUT(scanner->gitScanInProgressForRepo().isEmpty(), 20000);
        QVERIFY(!scanner->fastForwardFailure(a).isEmpty());
        // From here on no fetch runs there to find out anew.
        QVERIFY(QDir(a + QStringLiteral("/.git")).removeRecursively());

        // Left out of the configuration for one full scan, then put back.
        if (throughSettings) {
            scanner->setConfiguration(configWith({ paths.at(1) }));
            scanOnce(*scanner);
            QCOMPARE(scanner->repositories().size(), 1);
            scanner->setConfiguration(configWith(paths));
            scanOnce(*scanner);
        } else {
            // While a scan that still lists it runs: no scan without it comes in between.
            const std::shared_ptr<int> fullScans = countFullScans(*scanner);
            // Keeps the full scan running while a is removed and added back, so no scan without a
            // comes in between.
            scans.holding = true;
            scanner->requestRefresh(kGitOnly);
            scanner->removeRepoByPath(a);
            addRepoAndWait(*scanner, a);
            scans.holding = false;
            // Cleared, then two permits for reads already waiting; later reads pass without one.
            scans.released.release(2);
            // Two full scans: the held one and the one the re-add asks for.
            QTRY_VERIFY(*fullScans == 2 && !scanner->isScanning());
        }
        // Both repositories listed again.
        QCOMPARE(scanner->repositories().size(), 2);
        // a is shown with the fake snapshot again.
        QCOMPARE(shownVersion(*scanner, a), 1);
        // No reason for the earlier failures remains.
        QVERIFY(scanner->fastForwardFailure(a).isEmpty());
        QCOMPARE(shownFetchFailure(), std::nullopt);
    }

    void dependencyLoopPublishesEachSummary()
    {
        // Two repositories with projects awaiting a check and one without any.
        FakeScans scans;
        const QString a = QStringLiteral("/r/a");
        const QString b = QStringLiteral("/r/b");
        const QString none = QStringLiteral("/r/none");
        // a and b carry a Checking summary; none has no projects.
        scans.snapshots.insert(a, makeRepo(a, {}, GitSyncStatus::unknown(), checkingSummary()));
        scans.snapshots.insert(b, makeRepo(b, {}, GitSyncStatus::unknown(), checkingSummary()));
        scans.snapshots.insert(none, makeRepo(none));
        auto scanner = makeScanner(scans, nullptr, { a, b, none });
        QMutex mutex;
        QStringList scanned;
        const DependencySummary result(
            { DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                        DependencyHealth::UpToDate, {}, std::nullopt) },
            QDateTime::currentDateTimeUtc());
        // A forced check is marked with "!", so the expected list shows that neither check was
        // forced. The lambda takes the mutex since checks run on worker threads.
        scanner->setDependencyScanHandler([&](const QString &path, bool force) {
            QMutexLocker lock(&mutex);
            scanned.append(path + (force ? QStringLiteral("!") : QString()));
            return result;
        });
        // Only the dependency flag set.
        scanner->requestRefresh({ RepositoryRefreshTrigger::Manual, true, false, false, false });
        QTRY_VERIFY(!scanner->isScanning());
        // Two to check: only the repositories whose summary says Checking.
        QCOMPARE(scanner->dependencyScanTotalCount(), 2);
        QTRY_VERIFY(!scanner->dependencyScanInProgress());
        QCOMPARE(scanner->dependencyScanCompletedCount(), 2);
        // Checked in configured order, each once and unforced.
        QCOMPARE(scanned, (QStringList { a, b }));
        // The results are published: a and b up to date, none still not applicable.
        for (const GitRepository &repo : scanner->repositories()) {
            QCOMPARE(repo.dependencySummary().status(),
                     repo.path() == none ? DependencyHealth::NotApplicable : DependencyHealth::UpToDate);
        }
    }

    void finishedDependencyResultIsShownDespiteANewerScan_data()
    {
        // Whether the summary the next scan shows was checked later than the result still running.
        QTest::addColumn<bool>("shownIsNewer");
        QTest::newRow("shown result older") << false;
        QTest::newRow("shown result newer") << true;
    }

    // A check that finishes after the next full scan began is current data all the same; only a
    // result checked later than it stays.
    void finishedDependencyResultIsShownDespiteANewerScan()
    {
        // Both rows hold the first check open while a newer scan runs.
        QFETCH(bool, shownIsNewer);
        FakeScans scans;
        const QString path = QStringLiteral("/r/a");
        scans.snapshots.insert(path, makeRepo(path, {}, GitSyncStatus::unknown(), checkingSummary()));
        auto scanner = makeScanner(scans, nullptr, { path });
        // One reference time; the later summary is an hour after it.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto summaryAt = [](DependencyHealth health, const QDateTime &checkedAt) {
            return DependencySummary(
                { DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                            health, {}, std::nullopt) },
                checkedAt);
        };
        // The result the held check hands back, with the earlier time.
        const DependencySummary finished = summaryAt(DependencyHealth::UpdatesAvailable, now);
        const DependencySummary later = summaryAt(DependencyHealth::UpToDate, now.addSecs(3600));
        // Shared with the worker threads, which may outlive a failed check.
        struct Held
        {
            std::atomic<int> started { 0 };
            QSemaphore gate;
        };
        const auto held = std::make_shared<Held>();
        // 100 permits on the way out, so no check is left blocked when a comparison fails.
        const auto releaseOnExit = qScopeGuard([held] { held->gate.release(100); });
        // Plain references into the shared struct, for use in the test body.
        std::atomic<int> &started = held->started;
        QSemaphore &gate = held->gate;
        // Counts the check as started, then blocks until the test gives it a permit.
        scanner->setDependencyScanHandler([held, finished](const QString &, bool) {
            ++held->started;
            held->gate.acquire();
            return finished;
        });
        const RepositoryRefreshRequest dependencies { RepositoryRefreshTrigger::Manual, true, false, false,
                                                      false };
        scanOnce(*scanner, dependencies);
        // The first check has started and is held.
        QTRY_COMPARE(started.load(), 1);
        // In this row the next scan's snapshot carries a summary checked an hour after the held
        // result.
        if (shownIsNewer) {
            QMutexLocker lock(&scans.mutex);
            scans.snapshots[path] = makeRepo(path, {}, GitSyncStatus::unknown(), later);
        }
        scanOnce(*scanner, dependencies); // a newer generation while the first check still runs

        // The first check finishes while the newer scan's loop is under way.
        gate.release(1);
        // The path is checked again, with force, since the newer loop found it busy; while that
        // second check is held the first result is already on show.
        QTRY_COMPARE(started.load(), 2);
        // Whichever summary was checked later is shown: the held result, unless the newer scan
        // brought a later one.
        const DependencySummary expected = shownIsNewer ? later : finished;
        QTRY_COMPARE(scanner->repositories().at(0).dependencySummary(), expected);
        // Lets the forced second check finish as well.
        gate.release(1);
        QTRY_VERIFY(scanner->dependencyScanInProgressForRepo().isEmpty());
        // Its finish leaves the shown summary as it was.
        QCOMPARE(scanner->repositories().at(0).dependencySummary(), expected);
    }

    void issueLoopVisitsShownRepositoriesFirst()
    {
        // Four repositories; only B has issues to find.
        FakeScans scans;
        FakeIssues issues;
        QStringList paths;
        for (const QString &name :
             { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") }) {
            const QString path = QStringLiteral("/r/") + name;
            paths.append(path);
            scans.snapshots.insert(path, makeRepo(path));
        }
        // B answers with issue 7; the others are skipped.
        issues.results.insert(QStringLiteral("/r/B"), GitHubRepoScanResult::success({ { issue(7) }, {} }));
        auto scanner = makeScanner(scans, &issues, paths);
        // C is named twice; the loop visits it once.
        scanner->setPrioritizedIssueRepoPaths(
            { QStringLiteral("/r/C"), QStringLiteral("/r/A"), QStringLiteral("/r/C") });
        // Issues forced: logged as policy=forceRefresh.
        scanOnce(*scanner, { RepositoryRefreshTrigger::Manual, false, true, true, false });
        QTRY_VERIFY(!scanner->issueScanInProgress());
        // The named repositories come first, in the order named (C, A), then the rest in
        // configured order (B, D).
        QCOMPARE(issues.visited,
                 (QStringList { QStringLiteral("/r/C"), QStringLiteral("/r/A"), QStringLiteral("/r/B"),
                                QStringLiteral("/r/D") }));
        QVERIFY(scanner->lastIssueRefresh().has_value());
        // Index 1 is B in the sorted list A, B, C, D.
        QCOMPARE(scanner->repositories().at(1).issues(), QList<GitHubIssue> { issue(7) });
        const QString log = readLog(m_logPath);
        // The first issue loop of this scanner is generation 1.
        QVERIFY(log.contains(
            QStringLiteral("ISSUES scan scheduled generation=1 policy=forceRefresh repositories=4")));
        QVERIFY(log.contains(QStringLiteral("ISSUES scan result /r/B: 1 issues, 0 PRs")));
        QVERIFY(log.contains(QStringLiteral("ISSUES scan result /r/D: skipped")));
    }

    // An idle refresh over repositories without a GitHub repository asks nothing, and the second
    // time it writes nothing either.
    void repeatedIssueSkipsLeaveTheLogAlone()
    {
        // Two real repositories whose origins are local folders, so the real issue scan skips them
        // without asking.
        GitFixture first(QStringLiteral("first"));
        GitFixture second(QStringLiteral("second"));
        AppConfiguration configuration = configWith({ first.path(), second.path() });
        configuration.scanIntervalMinutes = 0;
        // Uses the real GitHubScanner::scan.
        RepositoryScanner scanner(
            configuration, false,
            [](const QString &repo) { return RepositoryScanner::scanRepositoryImpl(repo, 0); },
            &GitHubScanner::scan, 0.2, 0, fastTiming());
        scanner.setPersistsConfiguration(false);
        // A periodic issue refresh, which uses the cache.
        const RepositoryRefreshRequest withIssues { RepositoryRefreshTrigger::Periodic, false, true, false,
                                                    false };
        const auto issueLines = [this] {
            return ScanLogProbe::messages(m_logPath).filter(QStringLiteral("ISSUES"));
        };

        scanOnce(scanner, withIssues);
        QTRY_VERIFY(!scanner.issueScanInProgress());
        const QStringList firstLoop = issueLines();
        // Three lines: the scheduled line and one skip per repository.
        QCOMPARE(firstLoop.size(), 3);
        QCOMPARE(firstLoop.at(0),
                 QStringLiteral("ISSUES scan scheduled generation=1 policy=useCache repositories=2"));
        // The two result lines are both skips.
        QCOMPARE(firstLoop.mid(1).filter(QStringLiteral(": skipped")).size(), 2);

        scanOnce(scanner, withIssues);
        QTRY_VERIFY(!scanner.issueScanInProgress());
        // The second loop writes no ISSUES line at all, not even its scheduled line, since both
        // skips repeat the last ones.
        QCOMPARE(issueLines(), firstLoop);
    }

    // What ran or changed is written; a skip like the last one for the same repository is not.
    void issueLogKeepsWhatRanOrChanged()
    {
        // Two fake repositories whose issue results the test changes between loops.
        FakeScans scans;
        FakeIssues issues;
        const QString a = QStringLiteral("/r/A");
        const QString b = QStringLiteral("/r/B");
        scans.snapshots.insert(a, makeRepo(a));
        scans.snapshots.insert(b, makeRepo(b));
        auto scanner = makeScanner(scans, &issues, { a, b });
        // Sets or removes a result under the mutex; a removed result answers skipped.
        const auto setResult = [&issues](const QString &path, std::optional<GitHubRepoScanResult> result) {
            QMutexLocker lock(&issues.mutex);
            if (result)
                issues.results.insert(path, *result);
            else
                issues.results.remove(path);
        };
        int generation = 0;
        // Runs one periodic issue loop and returns only the ISSUES lines it added to the log.
        // generation is counted up to match the number the scheduled line carries.
        const auto loop = [&]() -> QStringList {
            const qsizetype before = ScanLogProbe::messages(m_logPath).size();
            scanOnce(*scanner, { RepositoryRefreshTrigger::Periodic, false, true, false, false });
            ++generation;
            // A loop that does not end gives a line of its own, so the comparison that follows
            // fails and shows why.
            if (!QTest::qWaitFor([&] { return !scanner->issueScanInProgress(); }, 10000))
                return { QStringLiteral("issue loop did not end") };
            return ScanLogProbe::messages(m_logPath).mid(before).filter(QStringLiteral("ISSUES"));
        };
        const auto scheduled = [&generation] {
            return QStringLiteral("ISSUES scan scheduled generation=%1 policy=useCache repositories=2")
                .arg(generation);
        };
        const GitHubRepoScanResult oneIssue = GitHubRepoScanResult::success({ { issue(1) }, {} });
        const QString aSkipped = QStringLiteral("ISSUES scan result /r/A: skipped");
        const QString bSkipped = QStringLiteral("ISSUES scan result /r/B: skipped");
        const QString aFound = QStringLiteral("ISSUES scan result /r/A: 1 issues, 0 PRs");
        const QString bFound = QStringLiteral("ISSUES scan result /r/B: 1 issues, 0 PRs");

        // Loop 1 logs A's first skip and B's issue.
        setResult(b, oneIssue);
        QStringList lines = loop();
        QCOMPARE(lines, (QStringList { scheduled(), aSkipped, bFound }));
        // Loop 2: B ran again and is logged; A's skip is the same as its last and is not.
        lines = loop();
        QCOMPARE(lines, (QStringList { scheduled(), bFound }));
        // Loop 3 writes both: A found an issue and B failed.
        setResult(a, oneIssue);
        setResult(b, GitHubRepoScanResult::failed());
        lines = loop();
        QCOMPARE(lines,
                 (QStringList { scheduled(), aFound, QStringLiteral("ISSUES scan result /r/B: failed") }));
        // Loop 4: both skip, which differs from their last results, so both are logged.
        setResult(a, std::nullopt);
        setResult(b, std::nullopt);
        lines = loop();
        QCOMPARE(lines, (QStringList { scheduled(), aSkipped, bSkipped }));
        // Loop 5 repeats loop 4's skips: nothing is written, not even the scheduled line.
        lines = loop();
        QCOMPARE(lines, QStringList());
    }

    // gh answering slower than the refresh interval: timer ticks land in the middle of a pass.
    // Each one lets the pass finish, so every repository is asked once before any is asked again.
    void slowPassesFinishDespiteTicks_data()
    {
        // After how many finished calls a periodic tick arrives mid-pass.
        QTest::addColumn<QList<int>>("ticksAfter");
        QTest::newRow("one tick mid-pass") << QList<int> { 5 };
        QTest::newRow("a tick every three repositories") << QList<int> { 1, 4, 7, 10, 13, 16 };
    }

    void slowPassesFinishDespiteTicks()
    {
        QFETCH(QList<int>, ticksAfter);
        FakeScans scans;
        FakeIssues issues;
        // Twenty repositories, so a pass is long enough for ticks to land inside it.
        const QStringList paths = addRepos(scans, 20);
        auto scanner = makeScanner(scans, &issues, paths);
        scanOnce(*scanner);
        // The first repositories are on screen and go first.
        scanner->setPrioritizedIssueRepoPaths({ paths.at(3), paths.at(4) });
        // The visiting order expected from one pass: 03 and 04 first, then the other eighteen in
        // configured order.
        QStringList expected { paths.at(3), paths.at(4) };
        for (const QString &path : std::as_const(paths)) {
            if (!expected.contains(path))
                expected.append(path);
        }

        // Each call waits for the test's go-ahead: the fetcher is as slow as the test makes it.
        issues.holding = true;
        // The first tick starts a pass; every call in it waits for the test.
        scanner->periodicIssueRefreshTick();
        // At each listed count a tick arrives mid-pass; then one permit lets one more call
        // through, and the test waits for it to be recorded.
        for (int done = 0; done < paths.size(); ++done) {
            if (ticksAfter.contains(done))
                scanner->periodicIssueRefreshTick();
            issues.released.release();
            QTRY_COMPARE(issues.count(), done + 1);
        }
        QTRY_VERIFY(!scanner->issueScanInProgress());
        // Twenty visits, each repository once, in the expected order, however many ticks came in
        // between.
        QCOMPARE(issues.visited, expected);
        // The ticks that arrived mid-pass were logged as deferred.
        QVERIFY(readLog(m_logPath).contains(QStringLiteral("ISSUES periodic refresh deferred: ")));

        // The next tick after the pass starts the next pass.
        issues.holding = false;
        // Calls no longer wait, so the next pass runs straight through.
        scanner->periodicIssueRefreshTick();
        QTRY_VERIFY(!scanner->issueScanInProgress());
        // 40 visits in all: the second pass asked each of the twenty again.
        QCOMPARE(issues.count(), 2 * paths.size());
    }

    // A new loop that replaces an unfinished one (a bridge resync, the user's refresh) takes the
    // repositories the old one had not reached first.
    void replacedIssueLoopResumesWhereItStood()
    {
        // Six repositories in one forced issue loop, replaced part way through.
        FakeScans scans;
        FakeIssues issues;
        const QStringList paths = addRepos(scans, 6);
        auto scanner = makeScanner(scans, &issues, paths);
        scanOnce(*scanner);
        issues.holding = true;
        // A forced loop over all six; each call waits for the test.
        scanner->refreshIssues(true);
        // Three permits: 00, 01 and 02 are answered, and the call for 03 is now blocked.
        for (int done = 0; done < 3; ++done) {
            issues.released.release();
            QTRY_COMPARE(issues.count(), done + 1);
        }
        // /r/3 is being asked now; the new loop starts with /r/4.
        scanner->refreshIssues(true);
        // Calls no longer block after this.
        issues.holding = false;
        // Two permits: the old loop's call for 03 and the new loop's first call, both waiting.
        issues.released.release(2);
        QTRY_VERIFY(!scanner->issueScanInProgress());
        // The old loop's call for /r/3 ends alongside the new loop's first one. When its answer
        // comes in after the new pass began, that pass has /r/3 and does not ask it again.
        QStringList newLoop;
        {
            QMutexLocker lock(&issues.mutex);
            // Every visit after the old loop's first three.
            newLoop = issues.visited.mid(3);
        }
        // Takes out the old loop's own call for 03.
        QVERIFY(newLoop.removeOne(paths.at(3)));
        // The new loop starts at 04 and wraps round to 00, 01, 02. A further 03 at the end means
        // the old call's answer came in before the new pass began, so the new pass asked 03
        // itself.
        const QStringList resumed { paths.at(4), paths.at(5), paths.at(0), paths.at(1), paths.at(2) };
        QVERIFY2(newLoop == resumed || newLoop == resumed + QStringList { paths.at(3) },
                 qPrintable(newLoop.join(u',')));
    }

    // A failed fetch is shown as one: the card keeps its lists, marked with gh's reason and their
    // time, until a fetch succeeds; a targeted refresh that fails is logged as failed.
    void failedIssueFetchMarksTheRepository()
    {
        // Two fake repositories whose issue fetches succeed or fail as the test sets them.
        FakeScans scans;
        FakeIssues issues;
        const QString a = QStringLiteral("/r/A");
        const QString b = QStringLiteral("/r/B");
        scans.snapshots.insert(a, makeRepo(a));
        scans.snapshots.insert(b, makeRepo(b));
        auto scanner = makeScanner(scans, &issues, { a, b });
        const auto setResult = [&issues](const QString &path, const GitHubRepoScanResult &result) {
            QMutexLocker lock(&issues.mutex);
            issues.results.insert(path, result);
        };
        const auto repo = [&scanner](int index) {
            return scanner->repositories().at(index);
        };
        // The reason a failed fetch carries; it is expected back in the mark and in the log.
        const QString loggedOut = QStringLiteral("gh is not logged in — run gh auth login");
        // The time the failed result says its kept lists were fetched.
        const QDateTime fetchedAt(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

        setResult(a, GitHubRepoScanResult::success({ { issue(1) }, {} }));
        setResult(b, GitHubRepoScanResult::failed(loggedOut));
        scanOnce(*scanner, { RepositoryRefreshTrigger::Manual, false, true, true, false });
        QTRY_VERIFY(!scanner->issueScanInProgress());
        QVERIFY(!repo(0).issueFetchFailure());
        // The mark for B has the reason and no time, as B has no fetched lists.
        QCOMPARE(repo(1).issueFetchFailure(),
                 std::optional(GitHubIssueFetchFailure::both(loggedOut, std::nullopt)));
        QVERIFY(repo(1).issues().isEmpty());

        // The kept lists stay on the card, marked with when they were fetched.
        setResult(a, GitHubRepoScanResult::failed(loggedOut, { { issue(9) }, {} }, fetchedAt));
        // A forced loop in which A's fetch fails but hands back lists fetched earlier.
        scanner->refreshIssues(true);
        QTRY_VERIFY(!scanner->issueScanInProgress());
        // The card keeps issue 1, the list it already had, not issue 9 from the failed result; the
        // mark takes the result's time.
        QCOMPARE(repo(0).issues(), QList<GitHubIssue> { issue(1) });
        QCOMPARE(repo(0).issueFetchFailure(),
                 std::optional(GitHubIssueFetchFailure::both(loggedOut, fetchedAt)));
        // The loop logs the failure with its reason.
        QVERIFY(readLog(m_logPath).contains(QStringLiteral("ISSUES scan result /r/A: failed: ") + loggedOut));

        // The mark survives a git rescan and goes with the next success.
        scanOnce(*scanner);
        // A plain git scan leaves the mark as it was.
        QCOMPARE(repo(0).issueFetchFailure(),
                 std::optional(GitHubIssueFetchFailure::both(loggedOut, fetchedAt)));
        setResult(a, GitHubRepoScanResult::success({ { issue(2) }, {} }));
        scanner->refreshIssues(true);
        QTRY_VERIFY(!scanner->issueScanInProgress());
        QCOMPARE(repo(0).issues(), QList<GitHubIssue> { issue(2) });
        // A successful fetch replaces the list and clears the mark.
        QVERIFY(!repo(0).issueFetchFailure());

        // A targeted refresh for B fails as well.
        scanner->refreshIssuesForRepo(b);
        QTRY_VERIFY(scanner->issueScanInProgressForRepo().isEmpty());
        const QString log = readLog(m_logPath);
        QVERIFY(log.contains(QStringLiteral("ISSUES targeted refresh failed for /r/B: ") + loggedOut));
        QVERIFY(!log.contains(QStringLiteral("ISSUES targeted refresh success for /r/B")));
        // B's mark still has the reason and no time.
        QCOMPARE(repo(1).issueFetchFailure(),
                 std::optional(GitHubIssueFetchFailure::both(loggedOut, std::nullopt)));
    }

    // Lists neither fetched nor cached wait for their first fetch: through git rescans until an
    // issue scan answers, and not at all when issues are not fetched.
    void firstIssueFetchIsAwaitedUntilItAnswers()
    {
        // Two fake repositories with issues shown and no issue results set.
        FakeScans scans;
        FakeIssues issues;
        const QStringList paths = addRepos(scans, 2);
        auto scanner = makeScanner(scans, &issues, paths);
        scanOnce(*scanner);
        // After a git scan, both lists wait for their first fetch.
        QCOMPARE(waiting(*scanner), (QList<bool> { true, true }));
        scanOnce(*scanner);
        // A second git scan does not end the wait.
        QCOMPARE(waiting(*scanner), (QList<bool> { true, true }));
        // An issue loop ends it, even though every answer is skipped.
        scanner->refreshIssues(true);
        QTRY_VERIFY(!scanner->issueScanInProgress());
        QCOMPARE(waiting(*scanner), (QList<bool> { false, false }));

        // Issues turned off: nothing is awaited any more, and a new scanner awaits nothing.
        auto other = makeScanner(scans, &issues, paths);
        // A second scanner with issues shown waits the same way.
        scanOnce(*other);
        QCOMPARE(waiting(*other), (QList<bool> { true, true }));
        AppConfiguration hidden = other->configuration();
        hidden.showIssues = false;
        other->setConfiguration(hidden);
        // After issues are turned off and monitoring is refreshed, nothing waits.
        other->refreshIssueMonitoring();
        QCOMPARE(waiting(*other), (QList<bool> { false, false }));
        // A scanner with issues off from the start never waits.
        auto off = makeScanner(scans, &issues, paths, false);
        scanOnce(*off);
        QCOMPARE(waiting(*off), (QList<bool> { false, false }));
    }

    // Issues switched on while the app runs: every list waits for its first fetch until the
    // pass reaches it, instead of reading 0.
    void issuesSwitchedOnAwaitTheirFirstFetch()
    {
        // Two repositories, issues off at first.
        FakeScans scans;
        FakeIssues issues;
        const QStringList paths = addRepos(scans, 2);
        auto scanner = makeScanner(scans, &issues, paths, false);
        scanOnce(*scanner);
        // With issues off, nothing waits.
        QCOMPARE(waiting(*scanner), (QList<bool> { false, false }));

        AppConfiguration shown = scanner->configuration();
        shown.showIssues = true;
        scanner->setConfiguration(shown);
        // Both wait as soon as issues are switched on, before any loop.
        QCOMPARE(waiting(*scanner), (QList<bool> { true, true }));
        // Holds the loop's calls, so the waiting can be seen while the pass runs.
        issues.holding = true;
        scanner->refreshIssueMonitoring();
        // Still waiting while the pass is held.
        QCOMPARE(waiting(*scanner), (QList<bool> { true, true }));
        issues.holding = false;
        issues.released.release();
        QTRY_VERIFY(!scanner->issueScanInProgress());
        // The pass ends the wait for both.
        QCOMPARE(waiting(*scanner), (QList<bool> { false, false }));
    }

    // A repository that could not be read at start and is mended later waits for its first
    // issue fetch, which follows at once, whichever read finds it mended; so does its first
    // dependency check.
    void mendedRepositoryAwaitsItsFirstIssueFetch_data()
    {
        // Whether a full scan or the repository's own targeted refresh finds it mended.
        QTest::addColumn<bool>("byFullScan");
        QTest::newRow("found by a Scan") << true;
        QTest::newRow("found by its own refresh") << false;
    }

    void mendedRepositoryAwaitsItsFirstIssueFetch()
    {
        QFETCH(bool, byFullScan);
        FakeScans scans;
        FakeIssues issues;
        const QStringList paths = addRepos(scans, 2);
        const QString mended = paths.at(1);
        // /r/01 has no snapshot, so it cannot be read at start.
        scans.snapshots.remove(mended);
        auto scanner = makeScanner(scans, &issues, paths);
        // A path missing from the list gives a placeholder under another path, so the path check
        // below fails.
        const auto entry = [&]() -> GitRepository {
            for (const GitRepository &repo : scanner->repositories()) {
                if (repo.path() == mended)
                    return repo;
            }
            return GitRepository::placeholder(
                { QStringLiteral("/not/listed"), RepositoryReadProblem::Kind::Missing });
        };
        scanOnce(*scanner);
        QVERIFY(entry().isPlaceholder());
        // A placeholder for an unreadable repository does not wait for issues.
        QVERIFY(!entry().issuesNotYetFetched());
        QMutex checkedMutex;
        QStringList checked;
        // Records each checked path under its own mutex, as checks run on worker threads.
        scanner->setDependencyScanHandler([&](const QString &path, bool) {
            QMutexLocker lock(&checkedMutex);
            checked.append(path);
            return DependencySummary(
                { DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                            DependencyHealth::UpToDate, {}, std::nullopt) },
                QDateTime::currentDateTimeUtc());
        });

        {
            QMutexLocker lock(&scans.mutex);
            // Mended, with a project awaiting its check.
            scans.snapshots.insert(mended, makeRepoWithProjects(mended));
        }
        {
            QMutexLocker lock(&issues.mutex);
            // The first fetch will find one issue.
            issues.results.insert(mended, GitHubRepoScanResult::success({ { issue(1) }, {} }));
        }
        // Holds the issue fetch, so the wait can be seen.
        issues.holding = true;
        // Whichever read finds it mended, the result below must be the same.
        if (byFullScan) {
            scanOnce(*scanner);
        } else {
            scanner->refreshGitForRepo(mended);
            QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        }
        QCOMPARE(entry().path(), mended);
        QVERIFY(!entry().isPlaceholder());
        // Read well now, it waits for its first issue fetch.
        QVERIFY(entry().issuesNotYetFetched());

        issues.holding = false;
        issues.released.release();
        // The fetch follows by itself, with no loop asked for by the test.
        QTRY_COMPARE(entry().issues(), QList<GitHubIssue> { issue(1) });
        QVERIFY(!entry().issuesNotYetFetched());
        QTRY_VERIFY(scanner->issueScanInProgressForRepo().isEmpty());
        // One issue call in all: only the mended repository was fetched.
        QCOMPARE(issues.count(), 1);
        QTRY_COMPARE(entry().dependencySummary().status(), DependencyHealth::UpToDate);
        QTRY_VERIFY(scanner->dependencyScanInProgressForRepo().isEmpty());
        QMutexLocker lock(&checkedMutex);
        // One dependency check, for the mended repository only.
        QCOMPARE(checked, QStringList { mended });
    }

    // Many repositories mended together (a drive mounted) are checked and fetched one after
    // another, as every other repository is, never all at once.
    void repositoriesMendedTogetherAreCheckedInTurn_data()
    {
        // Whether one full scan or five targeted refreshes find the five repositories mended.
        QTest::addColumn<bool>("byFullScan");
        QTest::newRow("found by a Scan") << true;
        QTest::newRow("found by their own refreshes") << false;
    }

    void repositoriesMendedTogetherAreCheckedInTurn()
    {
        QFETCH(bool, byFullScan);
        FakeScans scans;
        // Six fake repositories; the last five cannot be read at start.
        const QStringList paths = addRepos(scans, 6);
        const QStringList mended = paths.mid(1);
        for (const QString &path : mended)
            scans.snapshots.remove(path);
        // Both handlers wait until let go, so whatever runs at the same time is seen.
        struct InFlight
        {
            // Calls running now.
            std::atomic<int> now { 0 };
            // The most calls seen running at once.
            std::atomic<int> most { 0 };
            // Calls that have finished.
            std::atomic<int> calls { 0 };
            QSemaphore go;
            // Counts the call as running, raises the peak if it is a new high, waits for a permit,
            // then counts it as done.
            void run()
            {
                const int running = ++now;
                // Retries the compare-exchange while another thread changed the peak in between;
                // stops once the peak is at least this count.
                for (int seen = most; running > seen && !most.compare_exchange_weak(seen, running);) { }
                go.acquire();
                ++calls;
                --now;
            }
        };
        // Shared, so that calls still blocked when a check fails keep valid counters.
        const auto checks = std::make_shared<InFlight>();
        const auto fetches = std::make_shared<InFlight>();
        // 100 permits each on the way out, so no call stays blocked.
        const auto release = qScopeGuard([&] {
            checks->go.release(100);
            fetches->go.release(100);
        });
        AppConfiguration configuration = configWith(paths);
        configuration.showIssues = true;
        auto scanner = std::make_unique<RepositoryScanner>(
            configuration, false, scans.handler(),
            [fetches](const QString &, GitHubIssueRefreshPolicy) {
                fetches->run();
                return GitHubRepoScanResult::success({});
            },
            0.2, 0, fastTiming());
        scanner->setPersistsConfiguration(false);
        scanner->setDependencyScanHandler([checks](const QString &, bool) {
            checks->run();
            return DependencySummary(
                { DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                            DependencyHealth::UpToDate, {}, std::nullopt) },
                QDateTime::currentDateTimeUtc());
        });
        // A first scan in which the five cannot be read.
        scanOnce(*scanner);
        {
            QMutexLocker lock(&scans.mutex);
            // All five mended at once.
            for (const QString &path : mended)
                scans.snapshots.insert(path, makeRepoWithProjects(path));
        }
        if (byFullScan) {
            scanOnce(*scanner);
        } else {
            for (const QString &path : mended)
                scanner->refreshGitForRepo(path);
            QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        }
        // One check and one fetch have started, each blocked on its permit.
        QTRY_VERIFY(checks->now == 1 && fetches->now == 1);
        // Room for any other to start, were they started together.
        QTest::qWait(100);
        // Five permits each, one per mended repository.
        checks->go.release(int(mended.size()));
        fetches->go.release(int(mended.size()));
        // Each of the five was checked and fetched.
        QTRY_VERIFY(checks->calls == mended.size() && fetches->calls == mended.size());
        QTRY_VERIFY(!scanner->dependencyScanInProgress() && !scanner->issueScanInProgress());
        // The peak stayed at 1: checks ran one at a time, and so did fetches.
        QCOMPARE(checks->most.load(), 1);
        QCOMPARE(fetches->most.load(), 1);
        QCOMPARE(checks->calls.load(), int(mended.size()));
        QCOMPARE(fetches->calls.load(), int(mended.size()));
        // Every mended repository shows its check's result.
        for (const GitRepository &repo : scanner->repositories()) {
            if (mended.contains(repo.path()))
                QCOMPARE(repo.dependencySummary().status(), DependencyHealth::UpToDate);
        }
    }

    void staleIssueLoopStopsBeforeItsNextRepository()
    {
        // Four repositories; the first loop is replaced while its first call is held.
        FakeScans scans;
        FakeIssues issues;
        const QStringList paths = addRepos(scans, 4);
        auto scanner = makeScanner(scans, &issues, paths);
        scanOnce(*scanner);
        issues.holding = true;
        // Its first call blocks on `released`.
        scanner->refreshIssues(true);
        scanner->refreshIssues(true); // makes the first loop stale while its first call is held
        issues.holding = false;
        // Two permits: the stale loop's first call and the new loop's first call.
        issues.released.release(2);
        QTRY_VERIFY(!scanner->issueScanInProgress());
        QTest::qWait(50);
        // Five visits: the stale loop stopped after the call it had started, and the new loop
        // visited all four.
        QCOMPARE(issues.count(), 4 + 1);

        AppConfiguration hidden = scanner->configuration();
        hidden.showIssues = false;
        scanner->setConfiguration(hidden);
        // With issues off, a forced refresh starts no loop.
        scanner->refreshIssues(true);
        QVERIFY(!scanner->issueScanInProgress());
    }

    void timersFollowTheConfiguration()
    {
        FakeScans scans;
        // No repositories, so periodic scans have nothing to read.
        auto scanner = makeScanner(scans, nullptr, {});
        AppConfiguration configuration = scanner->configuration();
        // An interval of 0 means no periodic timer.
        configuration.scanIntervalMinutes = 0;
        scanner->setConfiguration(configuration);
        scanner->startPeriodicScan();
        QVERIFY(!scanner->hasScanTimer());

        configuration.scanIntervalMinutes = 5;
        scanner->setConfiguration(configuration);
        // Started twice with the same interval.
        scanner->startPeriodicScan();
        scanner->startPeriodicScan();
        QCOMPARE(scanner->scanTimerIntervalMs(), 50); // 5 × 60 s at the test's time scale
        // Records the trigger of each scan as it starts.
        QList<RepositoryRefreshTrigger> triggers;
        connect(scanner.get(), &RepositoryScanner::isScanningChanged, scanner.get(), [&] {
            if (scanner->isScanning())
                triggers.append(scanner->activeRefreshRequest()->trigger);
        });
        // At 50 ms per tick, two periodic scans come quickly.
        QTRY_VERIFY(triggers.size() >= 2);
        QCOMPARE(triggers.at(0), RepositoryRefreshTrigger::Periodic);
        // Every QTimer child of the scanner; only the periodic one repeats.
        const QList<QTimer *> timers = scanner->findChildren<QTimer *>();
        QCOMPARE(
            std::count_if(timers.cbegin(), timers.cend(), [](const QTimer *t) { return !t->isSingleShot(); }),
            1); // started twice, still one periodic timer

        configuration.scanIntervalMinutes = INT_MAX; // clamped, never overflows
        scanner->setConfiguration(configuration);
        // Whatever the clamp gives for the largest int is the longest interval, and it is
        // positive.
        scanner->startPeriodicScan();
        const int longest = scanner->scanTimerIntervalMs();
        QVERIFY(longest > 0);
        // Values beyond 32 bits wait just as long; none wraps round to a short or absent timer.
        for (const qint64 minutes :
             { Q_INT64_C(4294967295), Q_INT64_C(5000000000), Q_INT64_C(0x7fffffffffffffff) }) {
            // Each of these larger counts must give the same interval as the largest int.
            configuration.scanIntervalMinutes = minutes;
            scanner->setConfiguration(configuration);
            scanner->startPeriodicScan();
            QCOMPARE(scanner->scanTimerIntervalMs(), longest);
        }
    }

    void unreadablePathsAreMarkedWithTheirReason()
    {
        using Kind = RepositoryReadProblem::Kind;
        QTemporaryDir dir;
        // Both fixtures in one temporary folder, next to the other cases.
        GitFixture good(QStringLiteral("good"), dir.path());
        GitFixture foreign(QStringLiteral("foreign"), dir.path());
        const QString missing = dir.filePath(QStringLiteral("missing"));
        const QString plain = dir.filePath(QStringLiteral("plain"));
        // A folder whose .git file points at a git directory that does not exist.
        const QString dangling = dir.filePath(QStringLiteral("dangling"));
        const QString empty = dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(plain));
        QVERIFY(QDir().mkpath(dangling));
        QFile dotGit(dangling + QLatin1String("/.git"));
        QVERIFY(dotGit.open(QIODevice::WriteOnly));
        dotGit.write("gitdir: "
                     + QFile::encodeName(dir.filePath(QStringLiteral("nowhere/.git/worktrees/x"))));
        dotGit.close();
        QVERIFY(QDir().mkpath(empty));
        // An initialised repository with no commit, which reads well.
        good.git({ QStringLiteral("init"), QStringLiteral("-q"), empty });
        // A repository without commits reads well; one whose index is broken is named by that.
        const QString emptyCorrupt = dir.filePath(QStringLiteral("empty-corrupt"));
        // Another repository with no commit, whose index is then overwritten with 64 bytes of 'x'.
        good.git({ QStringLiteral("init"), QStringLiteral("-q"), emptyCorrupt });
        good.writeFile(QStringLiteral(".git/index"), QByteArray(64, 'x'), emptyCorrupt);
        // HEAD still resolves; only reading the working tree's status fails.
        GitFixture corrupt(QStringLiteral("corrupt"), dir.path());
        // This one has commits; only its index is overwritten.
        corrupt.writeFile(QStringLiteral(".git/index"), QByteArray(64, 'x'));

        QStringList paths { good.path(), missing, plain, dangling, empty, emptyCorrupt, corrupt.path() };
        // Only the unreadable paths, in configured order. The third and fourth arguments are the
        // short and the full detail from git.
        QList<RepositoryReadProblem> expected {
            { missing, Kind::Missing },
            { plain, Kind::NotARepository },
            { dangling, Kind::NotARepository },
            { emptyCorrupt, Kind::GitFailed, QStringLiteral("error: bad signature 0x78787878"),
              QStringLiteral("error: bad signature 0x78787878\nfatal: index file corrupt") },
            { corrupt.path(), Kind::GitFailed, QStringLiteral("error: bad signature 0x78787878"),
              QStringLiteral("error: bad signature 0x78787878\nfatal: index file corrupt") },
        };
        // Another user's repository needs root to make; git then refuses it as unsafe.
        if (::geteuid() == 0) {
            // As root, the foreign repository is handed to nobody, so git refuses it as not owned
            // by the user reading it.
            QProcess chown;
            chown.start(QStringLiteral("/bin/chown"),
                        { QStringLiteral("-R"), QStringLiteral("nobody"), foreign.path() });
            QVERIFY(chown.waitForFinished() && chown.exitCode() == 0);
            paths.append(foreign.path());
            expected.append({ foreign.path(), Kind::OwnershipRefused });
        }
        // All paths read with real git.
        const auto scanner = makeGitScanner(paths);
        QSignalSpy marked(scanner.get(), &RepositoryScanner::unreadableRepositoriesChanged);
        scanOnce(*scanner);
        // Every unreadable path is listed too, as a placeholder that carries its problem.
        const auto readable = [&] {
            // Entries with no read problem: good and empty, so 2.
            return std::count_if(scanner->repositories().cbegin(), scanner->repositories().cend(),
                                 [](const GitRepository &repository) { return !repository.readProblem(); });
        };
        // Walks the paths in configured order, so the list lines up with `expected`.
        const auto placeholderProblems = [&] {
            QList<RepositoryReadProblem> problems;
            for (const QString &path : std::as_const(paths)) {
                for (const GitRepository &repository : scanner->repositories()) {
                    if (repository.path() == path && repository.isPlaceholder())
                        problems.append(*repository.readProblem());
                }
            }
            return problems;
        };

        // Every path is listed, readable or not.
        QCOMPARE(scanner->repositories().size(), paths.size());
        QCOMPARE(readable(), 2);
        QCOMPARE(placeholderProblems(), expected);
        const auto unborn
            = std::find_if(scanner->repositories().cbegin(), scanner->repositories().cend(),
                           [&](const GitRepository &repository) { return repository.path() == empty; });
        QVERIFY(unborn != scanner->repositories().cend());
        // A repository without commits still reports its current branch, main.
        QCOMPARE(unborn->currentBranch(), std::optional<QString>(QStringLiteral("main")));
        QCOMPARE(scanner->unreadableRepositories(), expected);
        // One change signal for the whole scan.
        QCOMPARE(marked.count(), 1);
        // A trailing slash finds the same problem.
        QCOMPARE(scanner->readProblemFor(missing + QLatin1String("/")), std::optional(expected.at(0)));
        QCOMPARE(scanner->readProblemFor(good.path()), std::nullopt);
        QCOMPARE(scanner->readProblemFor(empty), std::nullopt);
        // A problem without detail has only its kind's words.
        QCOMPARE(expected.at(0).description(), QStringLiteral("Missing: the folder does not exist"));
        // The short description carries only the first line of git's output.
        QCOMPARE(expected.at(3).description(), QStringLiteral("git failed: error: bad signature 0x78787878"));
        // The full description carries every line.
        QCOMPARE(expected.at(4).fullDescription(),
                 QStringLiteral("git failed: error: bad signature 0x78787878\nfatal: index file corrupt"));
        // With no detail, both descriptions are the same.
        QCOMPARE(expected.at(0).fullDescription(), expected.at(0).description());

        // Once the folder is a repository, its mark goes at the next scan.
        QVERIFY(QDir().mkpath(missing));
        // The missing folder becomes a repository with one commit.
        good.git({ QStringLiteral("init"), QStringLiteral("-q"), missing });
        good.git({ QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                   QStringLiteral("-m"), QStringLiteral("first") },
                 missing);
        scanOnce(*scanner);
        // Three readable now: good, empty and the mended one.
        QCOMPARE(readable(), 3);
        QCOMPARE(scanner->repositories().size(), paths.size());
        // Its placeholder and problem are gone; the others stay.
        QCOMPARE(placeholderProblems(), expected.mid(1));
        QVERIFY(!scanner->readProblemFor(missing));
        QCOMPARE(scanner->unreadableRepositories().size(), expected.size() - 1);
        // A second change signal, for the mark that went.
        QCOMPARE(marked.count(), 2);
    }

    // A read problem says what happened: git that ran out of time says so with its limit, and a
    // ".git" this user may not read is no "Not a git repository".
    void readProblemsSayWhatHappened_data()
    {
        // What is made to fail: a hanging fsmonitor hook, a hanging git, a path whose mode is
        // cleared, or a missing .git.
        QTest::addColumn<QString>("fault");
        // The description expected; "%1" stands for the repository's parent folder.
        QTest::addColumn<QString>("said");
        QTest::newRow("scan ran out of time")
            << QStringLiteral("hung hook") << QStringLiteral("git did not answer within 2 s");
        QTest::newRow("diagnosis ran out of time")
            << QStringLiteral("hung git") << QStringLiteral("git did not answer within 0.5 s");
        QTest::newRow(".git unreadable")
            << QStringLiteral(".git") << QStringLiteral("Permission denied: .git cannot be read");
        QTest::newRow("HEAD unreadable")
            << QStringLiteral(".git/HEAD") << QStringLiteral("Permission denied: .git/HEAD cannot be read");
        QTest::newRow("folder unreadable")
            << QStringLiteral(".") << QStringLiteral("Permission denied: the folder cannot be read");
        // The folder cannot even be looked at: it is there, not missing. %1 is the parent.
        QTest::newRow("parent unreadable")
            << QStringLiteral("..") << QStringLiteral("Permission denied: %1 cannot be read");
        QTest::newRow("no .git") << QStringLiteral("no .git") << QStringLiteral("Not a git repository");
    }

    void readProblemsSayWhatHappened()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        // Readable to another user down to the repository.
        QTemporaryDir dir;
        // Other users may read and enter the temporary folder, so the diagnosis run as another
        // user can reach the repository.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFile::permissions(dir.path()) | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // A real repository in that folder.
        GitFixture repo(QStringLiteral("faulty"), dir.path());
        const QString path = repo.path();

        // The hook sleeps for 10 s, longer than the 2 s the read may take.
        if (fault == QLatin1String("hung hook")) {
            const QString hook = dir.filePath(QStringLiteral("fsmonitor.sh"));
            QFile script(hook);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec sleep 10\n");
            script.close();
            QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
            // git runs the configured fsmonitor hook when it reads the working tree's status.
            repo.git({ QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook });
            AppConfiguration configuration = configWith({ path });
            configuration.showIssues = false;
            RepositoryScanner scanner(
                configuration, false, [](const QString &p) { return RepositorySnapshotScan::read(p, 2); },
                noIssueScan, 0.2, 0, fastTiming());
            scanner.setPersistsConfiguration(false);
            scanOnce(scanner);
            QVERIFY(scanner.readProblemFor(path));
            QCOMPARE(scanner.readProblemFor(path)->description(), said);
            // The listed entry carries the same problem.
            QCOMPARE(scanner.repositories().constFirst().readProblem(), scanner.readProblemFor(path));
            return;
        }

        std::optional<RepositoryReadProblem> problem;
        // git replaced by a script that sleeps for 10 s, and the diagnosis given 0.5 s.
        if (fault == QLatin1String("hung git")) {
            const QString stub = dir.filePath(QStringLiteral("git"));
            QFile script(stub);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec sleep 10\n");
            script.close();
            QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
            GitCommand::setExecutableForTesting(stub);
            // The real git is restored however the test returns.
            const auto restore = qScopeGuard([] { GitCommand::setExecutableForTesting(QString()); });
            // The diagnosis runs on a thread of its own, joined at once.
            std::thread([&] { problem = RepositoryReadDiagnosis::diagnose(path, 0.5); }).join();
        } else if (fault == QLatin1String("no .git")) {
            QVERIFY(QDir(path + QStringLiteral("/.git")).removeRecursively());
            // Without .git the diagnosis names it no repository.
            std::thread([&] { problem = RepositoryReadDiagnosis::diagnose(path); }).join();
        } else {
            // The file or folder named by the row, relative to the repository: ".git",
            // ".git/HEAD", the repository itself, or its parent.
            const QString denied = QDir(path).filePath(fault);
            const QFileDevice::Permissions permissions = QFile::permissions(denied);
            // No permission bits at all; the guard puts them back so the temporary folder can be
            // removed.
            QVERIFY(QFile::setPermissions(denied, {}));
            const auto restore = qScopeGuard([&] { QFile::setPermissions(denied, permissions); });
            // Root reads whatever the modes say: the diagnosis looks as another user.
            AnotherUser::run([&] { problem = RepositoryReadDiagnosis::diagnose(path); });
        }
        // Every row produced a problem, for this path.
        QVERIFY(problem);
        QCOMPARE(problem->path(), path);
        // Fills in the parent folder where the row's text asks for it.
        QCOMPARE(problem->description(), said.contains(QLatin1String("%1")) ? said.arg(dir.path()) : said);
    }

    // The scan of a repository whose fsmonitor hook hangs has already run out of time once; the
    // diagnosis that follows must not start the hook again (nor walk a huge working tree).
    void diagnosisLeavesTheWorkingTreeAndItsHooksAlone()
    {
        // A real repository with an fsmonitor hook that leaves a trace when it runs.
        QTemporaryDir dir;
        GitFixture repo(QStringLiteral("hooked"), dir.path());
        const QString ran = dir.filePath(QStringLiteral("hook-ran"));
        const QString hook = dir.filePath(QStringLiteral("fsmonitor.sh"));
        QFile script(hook);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The hook appends to a marker file, then fails.
        script.write("#!/bin/sh\necho ran >> '" + QFile::encodeName(ran) + "'\nexit 1\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        repo.git({ QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook });
        // git itself runs the hook on a status: the fixture is sound.
        repo.git({ QStringLiteral("status"), QStringLiteral("--porcelain") });
        // The marker exists after git's own status, and is removed so only a new run could bring
        // it back.
        QVERIFY(QFile::exists(ran));
        QVERIFY(QFile::remove(ran));

        // The diagnosis on its own, with no scan before it.
        const RepositoryReadProblem problem = RepositoryReadDiagnosis::diagnose(repo.path());
        // Named GitFailed without any detail.
        QCOMPARE(problem, RepositoryReadProblem(repo.path(), RepositoryReadProblem::Kind::GitFailed));
        // The hook did not run during the diagnosis.
        QVERIFY(!QFile::exists(ran));
    }

    void removingARepositoryMatchesItsExpandedPath()
    {
        // Fake reads, since only the configured paths matter here.
        FakeScans scans;
        const QString home = QDir::homePath();
        // One path written with "~", one in full.
        auto scanner = makeScanner(scans, nullptr, { QStringLiteral("~/x"), home + QStringLiteral("/y") });
        // Removed by its expanded form with a trailing slash.
        scanner->removeRepoByPath(home + QStringLiteral("/x/"));
        // Only the other path remains.
        QCOMPARE(scanner->configuration().repoPaths, QStringList { home + QStringLiteral("/y") });
        QTRY_VERIFY(!scanner->isScanning());
        // "~/y" names the configured home/y, so nothing is added.
        addRepoAndWait(*scanner, QStringLiteral("~/y"));
        QCOMPARE(scanner->configuration().repoPaths, QStringList { home + QStringLiteral("/y") });
        addRepoAndWait(*scanner, QStringLiteral("~/z"));
        // A new path is stored expanded.
        QCOMPARE(scanner->configuration().repoPaths.last(), home + QStringLiteral("/z"));
    }

    void spellingsOfOneDirectoryAreOneRepository()
    {
        FakeScans scans;
        const QString home = QDir::homePath();
        // The folder every spelling below names.
        const QString full = home + QStringLiteral("/r01");
        const QStringList spellings { QStringLiteral("~/r01"), full + QLatin1Char('/'),
                                      home + QStringLiteral("/./r01"), home + QStringLiteral("//r01") };
        // Each spelling would scan as the path it names.
        for (const QString &spelling : spellings)
            scans.snapshots.insert(spelling, makeRepo(spelling == spellings.first() ? full : spelling));
        // Four spellings of one folder in the configuration.
        auto scanner = makeScanner(scans, nullptr, spellings);
        scanOnce(*scanner);
        // One repository, listed under the full path.
        QCOMPARE(scanner->repositories().size(), 1);
        QCOMPARE(scanner->repositories().first().path(), full);
        // Read once for all four spellings.
        QCOMPARE(scans.totalCalls(), 1);

        // Three more spellings of the same folder change nothing.
        for (const QString &spelling :
             QStringList { full + QStringLiteral("/"), home + QStringLiteral("/x/../r01"),
                           QStringLiteral("~/./r01/") }) {
            addRepoAndWait(*scanner, spelling);
            // The configuration still holds the four it had.
            QCOMPARE(scanner->configuration().repoPaths.size(), 4);
        }
        QTRY_VERIFY(!scanner->isScanning());
        addRepoAndWait(*scanner, QStringLiteral("~/r02/"));
        // A new folder is stored expanded, without the trailing slash.
        QCOMPARE(scanner->configuration().repoPaths.last(), home + QStringLiteral("/r02"));
    }

    // An earlier version kept a link to a repository and its real path both: the repository is
    // read and shown once, under the first path, and the configuration keeps both as written.
    void pathsThroughALinkAreOneRepository()
    {
        // A real folder and a link to its parent.
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real/repo"));
        QVERIFY(QDir().mkpath(real));
        // "link" points at "real", so "link/repo" is the same folder as "real/repo".
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("link"))));
        const QString viaLink = dir.filePath(QStringLiteral("link/repo"));
        // Three spellings of one folder, the link first.
        const QStringList configured { viaLink, real + QLatin1Char('/'), real };
        FakeScans scans;
        // Only two of the spellings have snapshots; the scanner reads just one of them.
        for (const QString &path : { viaLink, real })
            scans.snapshots.insert(path, makeRepo(path));
        auto scanner = makeScanner(scans, nullptr, configured);
        scanOnce(*scanner);
        QCOMPARE(scanner->repositories().size(), 1);
        // Listed under the first configured path.
        QCOMPARE(scanner->repositories().first().path(), viaLink);
        // Read once.
        QCOMPARE(scans.totalCalls(), 1);
        // The configuration keeps all three as written.
        QCOMPARE(scanner->configuration().repoPaths, configured);

        // Added again by any path, it names the path it is monitored under and changes nothing.
        QSignalSpy changes(scanner.get(), &RepositoryScanner::configurationChanged);
        // Every spelling, through the link or not, is found as the repository monitored under
        // viaLink.
        for (const QString &spelling :
             QStringList { real, real + QLatin1Char('/'), viaLink, viaLink + QLatin1Char('/'),
                           dir.filePath(QStringLiteral("link/../real/repo")) })
            QCOMPARE(addRepoAndWait(*scanner, spelling), std::optional<QString>(viaLink));
        // Not one add changed the configuration.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(scanner->configuration().repoPaths, configured);
        // No scan was started by these adds.
        QVERIFY(!scanner->isScanning());
    }

    // Which configured paths lead to one repository changes only with the configuration: the
    // refreshes in between look nothing up in the file system for it.
    void refreshesLookUpNoRepositoryIdentities()
    {
        // Twenty fake repositories with issues off.
        FakeScans scans;
        const QStringList paths = addRepos(scans, 20);
        auto scanner = makeScanner(scans, nullptr, paths, false);
        scanOnce(*scanner);
        QCOMPARE(scanner->repositories().size(), paths.size());

        // A running count of file system look-ups of repository identities.
        const quint64 before = RepositoryIdentities::fileSystemLookups();
        // Three targeted refreshes and a full scan, none of which look anything up.
        for (const QString &path : paths.mid(0, 3)) {
            scanner->refreshGitForRepo(path);
            QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        }
        scanOnce(*scanner);
        QCOMPARE(RepositoryIdentities::fileSystemLookups(), before);

        // A changed list of paths is looked up again, away from the main thread.
        AppConfiguration configuration = scanner->configuration();
        // One more path changes the configured list.
        configuration.repoPaths.append(QStringLiteral("/r/added"));
        scanner->setConfiguration(configuration);
        // 20 old paths plus 1 new: the whole list is looked up again, not just the added path.
        QTRY_COMPARE(RepositoryIdentities::fileSystemLookups(), before + paths.size() + 1);
    }

    // A look-up that does not answer (a hung network mount) holds up neither the list, told
    // apart by spelling meanwhile, nor for long what waits for it; its answer still counts.
    void hungIdentityLookUpHoldsNothingUp()
    {
        // Shared with the look-up, which may outlive a failed test.
        const auto answer = std::make_shared<QSemaphore>();
        // 100 permits on the way out, so a look-up still blocked ends.
        const auto release = qScopeGuard([answer] { answer->release(100); });
        // Three paths, one a second spelling of "/r/a". Every look-up blocks until the test gives
        // it a permit.
        MonitoredRepositoryPaths monitored(
            { QStringLiteral("/r/a"), QStringLiteral("/r/b/"), QStringLiteral("/r/a/") }, nullptr,
            [answer](const QString &) {
                answer->acquire();
                // "/r/b" turns out to be a link to "/r/a".
                return QStringLiteral("one folder");
            });
        // While the look-ups hang, paths are told apart by spelling: "/r/a/" joins "/r/a", and
        // "/r/b/" stays on its own.
        QCOMPARE(monitored.paths(), (QStringList { QStringLiteral("/r/a"), QStringLiteral("/r/b/") }));
        bool ran = false;
        // Waits at most 0.05 s for the look-up: returns true and runs the action even though the
        // look-up has not answered.
        QVERIFY(monitored.runAfterLookUp(0.05, [&] { ran = true; }));
        QTRY_VERIFY(ran);
        // The look-up is still under way after the action ran.
        QVERIFY(monitored.isLookingUp());

        QSignalSpy changed(&monitored, &MonitoredRepositoryPaths::pathsChanged);
        // Three permits, one per configured path.
        answer->release(3);
        QTRY_COMPARE(changed.count(), 1);
        // Every path now answers "one folder", so "/r/b/" joins "/r/a".
        QCOMPARE(monitored.paths(), QStringList { QStringLiteral("/r/a") });
        // With no look-up pending, it returns false.
        QVERIFY(!monitored.runAfterLookUp(0.05, [] {}));
    }

    // What the last look-up found is only a hint: a new path is compared with the configured
    // ones as the folders are now, and a later path in one add with an earlier one.
    void newPathsAreComparedWithTheFoldersAsTheyAreNow()
    {
        // The folders as the file system has them; the look-up runs in the background.
        const auto folders = std::make_shared<QHash<QString, QString>>(
            QHash<QString, QString> { { QStringLiteral("/r/foo"), QStringLiteral("inode:7") },
                                      { QStringLiteral("/r/linked"), QStringLiteral("inode:8") },
                                      { QStringLiteral("/r/link-to-linked"), QStringLiteral("inode:8") } });
        // Guards the folder table, which the background look-up reads while the test changes it.
        const auto mutex = std::make_shared<QMutex>();
        MonitoredRepositoryPaths monitored(
            { QStringLiteral("/r/foo"), QStringLiteral("/r/linked"), QStringLiteral("/r/gone") }, nullptr,
            [folders, mutex](const QString &path) {
                const QMutexLocker lock(mutex.get());
                // A path not in the table is keyed by its spelling alone, so it matches only the
                // same spelling.
                return folders->value(path, RepositoryIdentities::spelledKey(path));
            });
        // The first look-up of the configured paths has finished.
        QTRY_VERIFY(!monitored.isLookingUp());
        const auto check = [&monitored](const QStringList &paths) {
            QList<std::optional<QString>> answers;
            bool answered = false;
            // The answer comes through a callback, one entry per new path: the configured path it
            // matches, or nothing.
            monitored.checkNewPaths(paths, [&](const QList<std::optional<QString>> &found) {
                answers = found;
                answered = true;
            });
            // QTRY_VERIFY returns from the function it is in when it fails, which a lambda
            // returning a list cannot do; the void lambda gives it somewhere to return from.
            [&] {
                QTRY_VERIFY(answered);
            }();
            return answers;
        };
        // "/r/link-to-linked" shares inode 8 with "/r/linked"; "/r/foo/" is a spelling of
        // "/r/foo"; "/r/new" matches nothing.
        QCOMPARE(check({ QStringLiteral("/r/link-to-linked"), QStringLiteral("/r/foo/"),
                         QStringLiteral("/r/new") }),
                 (QList<std::optional<QString>> { QStringLiteral("/r/linked"), QStringLiteral("/r/foo"),
                                                  std::nullopt }));

        // "/r/foo" renamed (or deleted, and its inode given to a new clone); "/r/gone" made since.
        QSignalSpy identities(&monitored, &MonitoredRepositoryPaths::identitiesChanged);
        {
            // The folders change after the last look-up; the scanner's hint is now out of date.
            const QMutexLocker lock(mutex.get());
            folders->remove(QStringLiteral("/r/foo"));
            folders->insert(QStringLiteral("/r/foo-v2"), QStringLiteral("inode:7"));
            folders->insert(QStringLiteral("/r/gone"), QStringLiteral("inode:9"));
            folders->insert(QStringLiteral("/r/to-gone"), QStringLiteral("inode:9"));
        }
        // "/r/foo-v2" now has inode 7, but "/r/foo" is no longer there to share it, so nothing
        // matches; "/r/to-gone" shares inode 9 with "/r/gone", made since the look-up; "/r/foo"
        // matches by spelling.
        QCOMPARE(
            check({ QStringLiteral("/r/foo-v2"), QStringLiteral("/r/to-gone"), QStringLiteral("/r/foo") }),
            (QList<std::optional<QString>> { std::nullopt, QStringLiteral("/r/gone"),
                                             QStringLiteral("/r/foo") }));
        // Within one add, the later "/r/foo-v2" matches the earlier "/r/foo-v2/" of the same list.
        QCOMPARE(check({ QStringLiteral("/r/foo-v2/"), QStringLiteral("/r/foo-v2") }),
                 (QList<std::optional<QString>> { std::nullopt, QStringLiteral("/r/foo-v2/") }));
        // What the list says of the configured paths is looked up anew.
        QTRY_COMPARE(identities.count(), 1);
        // The new look-up has finished.
        QVERIFY(!monitored.isLookingUp());
    }

    void bridgeEventsEditIssuesInPlace_data()
    {
        // The webhook event name, issues or pull_request.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("action");
        // The state field as sent, blank when there is none; spaces and capitals in it are
        // allowed.
        QTest::addColumn<QString>("state");
        // Issue numbers expected afterwards, in shown order.
        QTest::addColumn<QList<qint64>>("issues");
        QTest::addColumn<QList<qint64>>("pulls");
        // Whether the event is applied to the lists and published.
        QTest::addColumn<bool>("applied");

        // The repository starts with issues 1, 2 and pull request 5.
        QTest::newRow("issue opened goes to the front")
            << "issues"
            << "opened"
            << "" << QList<qint64> { 3, 1, 2 } << QList<qint64> { 5 } << true;
        // An edit that leaves the issue open moves it to the front.
        QTest::newRow("issue edited moves to the front")
            << "issues"
            << "edited"
            << " open " << QList<qint64> { 2, 1 } << QList<qint64> { 5 } << true;
        // An edit that reports it closed removes it from the list.
        QTest::newRow("edited but closed removes")
            << "issues"
            << "edited"
            << " Closed " << QList<qint64> { 1 } << QList<qint64> { 5 } << true;
        QTest::newRow("issue closed") << "issues"
                                      << "closed"
                                      << "closed" << QList<qint64> { 1 } << QList<qint64> { 5 } << true;
        QTest::newRow("issue deleted") << "issues"
                                       << "deleted"
                                       << "" << QList<qint64> { 1 } << QList<qint64> { 5 } << true;
        QTest::newRow("issue other action") << "issues"
                                            << "transferred"
                                            << "" << QList<qint64> { 1, 2 } << QList<qint64> { 5 } << false;
        // Pull request 2, not listed before, comes in at the front, marked as a draft.
        QTest::newRow("pr draft") << "pull_request"
                                  << "converted_to_draft"
                                  << "open" << QList<qint64> { 1, 2 } << QList<qint64> { 2, 5 } << true;
        // Closing pull request 2, which is not listed, leaves the list unchanged but still counts
        // as applied.
        QTest::newRow("pr closed") << "pull_request"
                                   << "closed"
                                   << "" << QList<qint64> { 1, 2 } << QList<qint64> { 5 } << true;
        // A deleted pull request is not edited in place.
        QTest::newRow("pr deleted is no edit")
            << "pull_request"
            << "deleted"
            << "" << QList<qint64> { 1, 2 } << QList<qint64> { 5 } << false;
    }

    void bridgeEventsEditIssuesInPlace()
    {
        QFETCH(QString, event);
        QFETCH(QString, action);
        QFETCH(QString, state);
        QFETCH(QList<qint64>, issues);
        QFETCH(QList<qint64>, pulls);
        QFETCH(bool, applied);

        // One fake repository tied to its GitHub repository, with two issues and one pull request.
        FakeScans scans;
        FakeIssues fakeIssues;
        const QString path = QStringLiteral("/r/widget");
        GitRepository repo = makeRepo(path, { QStringLiteral("acme/widget") });
        // Issues 1 and 2 and pull request 5, as the data rows assume.
        repo.setIssues({ issue(1), issue(2) });
        repo.setPullRequests({ GitHubPullRequest(5, 5, QStringLiteral("p"), QStringLiteral("OPEN"), {}, {},
                                                 {}, std::nullopt, false, QStringLiteral("u")) });
        scans.snapshots.insert(path, repo);
        auto scanner = makeScanner(scans, &fakeIssues, { path });
        scanOnce(*scanner);
        // The first scan's issue loop has ended before the event arrives.
        QTRY_VERIFY(!scanner->issueScanInProgress());

        // An opened issue is new, number 3; every other event names number 2.
        const int number = event == QLatin1String("issues") ? (action == QLatin1String("opened") ? 3 : 2) : 2;
        // The owner and name differ in case from the snapshot's, and the event still finds the
        // repository.
        QJsonObject json { { QStringLiteral("schema_version"), 1 },
                           { QStringLiteral("event"), event },
                           { QStringLiteral("action"), action },
                           { QStringLiteral("repo_full_name"), QStringLiteral("Acme/Widget") },
                           { QStringLiteral("number"), number },
                           { QStringLiteral("delivery_id"), QStringLiteral("d") },
                           { QStringLiteral("sent_at"), QStringLiteral("s") },
                           { QStringLiteral("title"), QStringLiteral("new title") },
                           { QStringLiteral("url"), QStringLiteral("https://example/%1").arg(number) },
                           { QStringLiteral("is_draft"), true } };
        // Rows with a blank state send none.
        if (!state.isEmpty())
            json.insert(QStringLiteral("state"), state);
        // Parsed as the bridge stream's server-sent event would be.
        const auto message = GitHubBridgeStreamMessage::fromServerSentEvent(
            QStringLiteral("github"), QJsonDocument(json).toJson(QJsonDocument::Compact), std::nullopt);
        QVERIFY(message);
        QSignalSpy published(scanner.get(), &RepositoryScanner::repositoriesChanged);
        scanner->handleBridgeMessage(*message);
        QCOMPARE(published.count(), applied ? 1 : 0); // one update, one publication

        const GitRepository &after = scanner->repositories().at(0);
        QList<qint64> issueNumbers;
        for (const GitHubIssue &item : after.issues())
            issueNumbers.append(item.number());
        QList<qint64> pullNumbers;
        for (const GitHubPullRequest &item : after.pullRequests())
            pullNumbers.append(item.number());
        // The lists after the event, against the row's expectation.
        QCOMPARE(issueNumbers, issues);
        QCOMPARE(pullNumbers, pulls);
        if (action == QLatin1String("converted_to_draft"))
            QVERIFY(after.pullRequests().at(0).isDraft());
        const QString log = readLog(m_logPath);
        // The log records which repository the event was mapped to.
        QVERIFY(log.contains(QStringLiteral("BRIDGE event repo mapping Acme/Widget -> /r/widget")));
        // An applied line only for rows that apply.
        QCOMPARE(log.contains(QStringLiteral("BRIDGE applied ")), applied);

        // Every event of a known repository ends in one targeted refresh after the delay.
        QVERIFY(scanner->hasPendingBridgeIssueRefresh(path));
        // The pending refresh runs after the delay.
        QTRY_VERIFY(!scanner->hasPendingBridgeIssueRefresh(path));
        // One issue call: the targeted refresh.
        QTRY_COMPARE(fakeIssues.count(), 1);
    }

    void bridgeBurstsCollapseIntoOneRefresh()
    {
        // One fake repository tied to its GitHub repository.
        FakeScans scans;
        FakeIssues issues;
        const QString path = QStringLiteral("/r/widget");
        scans.snapshots.insert(path, makeRepo(path, { QStringLiteral("acme/widget") }));
        auto scanner = makeScanner(scans, &issues, { path });
        scanOnce(*scanner);
        // The git-only scan ran no issue loop.
        QCOMPARE(issues.count(), 0);

        const GitHubBridgeEvent labeled = labeledIssue();
        // The same event sent twice, then a copy with another schema version.
        scanner->handleBridgeMessage(GitHubBridgeStreamMessage::github(labeled, std::nullopt));
        scanner->handleBridgeMessage(GitHubBridgeStreamMessage::github(labeled, std::nullopt));
        GitHubBridgeEvent other = labeled;
        other.schemaVersion = 2;
        scanner->handleBridgeMessage(GitHubBridgeStreamMessage::github(other, std::nullopt));
        // One targeted refresh for the three events.
        QTRY_COMPARE(issues.count(), 1);
        // 150 ms more, and still no second refresh.
        QTest::qWait(150);
        QCOMPARE(issues.count(), 1);
        QCOMPARE(readLog(m_logPath).count(
                     QStringLiteral("BRIDGE applied issue labeled immediately for /r/widget#4")),
                 2);
        QCOMPARE(readLog(m_logPath).count(QStringLiteral("BRIDGE event received")), 2);

        // Resync and connections ask for one full issue refresh after their delay; a connection
        // within 90 s of the last one that did is throttled.
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        // The given times, not the clock, count for the throttle.
        scanner->handleBridgeStreamConnected(t0);
        scanner->handleBridgeMessage(GitHubBridgeStreamMessage::resync(std::nullopt, std::nullopt));
        // The connection and the resync make one full refresh.
        QTRY_COMPARE(issues.count(), 2);
        // 30 s after the last connected refresh: throttled. 100 s after: runs.
        scanner->handleBridgeStreamConnected(t0.addSecs(30));
        scanner->handleBridgeStreamConnected(t0.addSecs(100));
        QTRY_COMPARE(issues.count(), 3);
        const QString log = readLog(m_logPath);
        // One throttled connection.
        QCOMPARE(log.count(QStringLiteral("BRIDGE stream connected; full issue refresh throttled")), 1);
        // One full refresh for the resync.
        QCOMPARE(log.count(QStringLiteral("BRIDGE full issue refresh running reason=resync repositories=1")),
                 1);
        // And one for the later connection.
        QCOMPARE(log.count(QStringLiteral("BRIDGE full issue refresh running reason=stream_connected")), 1);
    }

    void resyncsRefreshAtMostOncePerInterval()
    {
        // One fake repository tied to its GitHub repository.
        FakeScans scans;
        FakeIssues issues;
        const QString path = QStringLiteral("/r/widget");
        scans.snapshots.insert(path, makeRepo(path, { QStringLiteral("acme/widget") }));
        auto scanner = makeScanner(scans, &issues, { path });
        scanOnce(*scanner);
        const auto resync = GitHubBridgeStreamMessage::resync(std::nullopt, std::nullopt);
        // The first resync refreshes after its 0.05 s delay.
        scanner->handleBridgeMessage(resync);
        QTRY_COMPARE(issues.count(), 1);

        // A storm of resyncs right after: one more refresh, when the interval is up.
        for (int i = 0; i < 5; ++i)
            scanner->handleBridgeMessage(resync);
        // 200 ms is within the 0.5 s minimum interval, so the storm has not refreshed yet.
        QTest::qWait(200);
        QCOMPARE(issues.count(), 1);
        // Then a single refresh for the five.
        QTRY_COMPARE(issues.count(), 2);
        QTest::qWait(200);
        // And no more after it.
        QCOMPARE(issues.count(), 2);
        const QString log = readLog(m_logPath);
        // Each of the five was logged as deferred; two refreshes ran in all.
        QCOMPARE(log.count(QStringLiteral("BRIDGE resync full issue refresh deferred")), 5);
        QCOMPARE(log.count(QStringLiteral("BRIDGE full issue refresh running reason=resync")), 2);
    }

    // Events that keep arriving faster than the quiet interval must not put the targeted refresh
    // off for ever.
    void bridgeEventsThatNeverPauseStillRefreshTheRepository()
    {
        // One fake repository tied to its GitHub repository.
        FakeScans scans;
        FakeIssues issues;
        const QString path = QStringLiteral("/r/widget");
        scans.snapshots.insert(path, makeRepo(path, { QStringLiteral("acme/widget") }));
        RepositoryScanner::Timing timing = fastTiming();
        // Waits 2 s of quiet before a targeted refresh, but never longer than 0.25 s from the
        // first event of a batch.
        timing.bridgeIssueRefreshDelay = 2.0;
        timing.bridgeIssueRefreshMaximumDelay = 0.25;
        AppConfiguration configuration = configWith({ path });
        RepositoryScanner scanner(configuration, false, scans.handler(), issues.handler(), 0.2, 0, timing);
        scanner.setPersistsConfiguration(false);
        scanOnce(scanner);

        const GitHubBridgeEvent labeled = labeledIssue();
        int sent = 0;
        QTimer events;
        // An event every 20 ms, so 2 s of quiet never comes.
        events.setInterval(20);
        connect(&events, &QTimer::timeout, &scanner, [&] {
            ++sent;
            scanner.handleBridgeMessage(GitHubBridgeStreamMessage::github(labeled, std::nullopt));
        });
        events.start();
        // The cap serves the first batch while events keep coming.
        QTRY_COMPARE(issues.count(), 1);
        QVERIFY(events.isActive());
        // Events sent up to the first refresh.
        const int sentBeforeRefresh = sent;
        // The events after it start a new batch, again served within the cap.
        QTRY_COMPARE(issues.count(), 2);
        // A second batch was served as well, while events kept coming.
        events.stop();
        QVERIFY(sent > sentBeforeRefresh);
    }

    void resyncRightAfterConnectGivesOneFullRefresh_data()
    {
        // Whether a forced issue scan ran just before the bridge connects.
        QTest::addColumn<bool>("afterForcedScan");
        QTest::newRow("first refresh") << false;
        QTest::newRow("after a forced issue scan") << true;
    }

    // A connection's own full refresh and the resync that follows it are one refresh, and it
    // keeps the least interval from the last forced issue scan.
    void resyncRightAfterConnectGivesOneFullRefresh()
    {
        // Counts issue calls directly, with every repository skipped.
        QFETCH(bool, afterForcedScan);
        FakeScans scans;
        const QString path = QStringLiteral("/r/widget");
        scans.snapshots.insert(path, makeRepo(path, { QStringLiteral("acme/widget") }));
        std::atomic<int> calls { 0 };
        RepositoryScanner::Timing timing = fastTiming();
        // Long enough that no slow machine can use it up before the bridge asks.
        timing.bridgeFullIssueRefreshMinimumInterval = 60.0;
        // One repository tied to its GitHub repository.
        AppConfiguration configuration = configWith({ path });
        RepositoryScanner scanner(
            configuration, false, scans.handler(),
            [&](const QString &, GitHubIssueRefreshPolicy) {
                ++calls;
                return GitHubRepoScanResult::skipped();
            },
            0.2, 0, timing);
        scanner.setPersistsConfiguration(false);
        // A forced issue scan in one row, a git-only scan in the other.
        scanOnce(scanner,
                 afterForcedScan
                     ? RepositoryRefreshRequest { RepositoryRefreshTrigger::Manual, false, true, true, false }
                     : kGitOnly);
        // The forced scan made one issue call.
        const int before = afterForcedScan ? 1 : 0;
        QTRY_COMPARE(calls.load(), before);

        // The connection and the resync arrive together; one pending full refresh stands for both.
        scanner.handleBridgeStreamConnected(QDateTime::currentDateTimeUtc());
        scanner.handleBridgeMessage(GitHubBridgeStreamMessage::resync(std::nullopt, std::nullopt));
        QVERIFY(scanner.hasPendingBridgeFullIssueRefresh());
        const QString log = readLog(m_logPath);
        if (afterForcedScan) {
            // Both requests wait out the interval after the forced scan, as one pending refresh.
            static const QRegularExpression deferred(
                QStringLiteral("BRIDGE (stream connected; |resync )full issue refresh deferred (\\d+) ms"));
            // Captures the deferral in milliseconds from each deferred line.
            QList<qint64> waits;
            for (const QRegularExpressionMatch &match : deferred.globalMatch(log))
                waits.append(match.captured(2).toLongLong());
            // Both requests were deferred.
            QCOMPARE(waits.size(), 2);
            // Each waits more than 30 s of the 60 s interval since the forced scan.
            for (const qint64 wait : std::as_const(waits))
                QVERIFY2(wait > 30000, qPrintable(QString::number(wait)));
            // Nothing ran yet.
            QCOMPARE(calls.load(), before);
            return;
        }
        // With no forced scan before it, nothing is deferred.
        QVERIFY(!log.contains(QStringLiteral("deferred")));
        // One issue call for both.
        QTRY_COMPARE(calls.load(), before + 1);
        QVERIFY(!scanner.hasPendingBridgeFullIssueRefresh());
        // One running line for the two requests.
        QCOMPARE(readLog(m_logPath).count(QStringLiteral("BRIDGE full issue refresh running reason=")), 1);
    }

    void bridgeRefreshWhileScanningIsCoveredOrQueued()
    {
        // One fake repository whose scan is held while bridge resyncs arrive.
        FakeScans scans;
        const QString path = QStringLiteral("/r/a");
        scans.snapshots.insert(path, makeRepo(path));
        auto scanner = makeScanner(scans, nullptr, { path });
        // Holds the scan's read, so the scan is still running when the resyncs arrive.
        scans.holding = true;
        scanner->requestRefresh(kGitOnly);
        // A resync during a scan is queued as a repository scan; repositories=0 as nothing has
        // been read yet.
        scanner->handleBridgeMessage(GitHubBridgeStreamMessage::resync(std::nullopt, std::nullopt));
        QTRY_VERIFY(readLog(m_logPath).contains(QStringLiteral(
            "BRIDGE full issue refresh queued via repository scan reason=resync isScanning=true "
            "repositories=0")));
        // A second resync is already covered by that queued scan.
        scanner->handleBridgeMessage(GitHubBridgeStreamMessage::resync(std::nullopt, std::nullopt));
        QTRY_VERIFY(readLog(m_logPath).contains(
            QStringLiteral("BRIDGE full issue refresh already covered by in-flight scan reason=resync")));
        scans.holding = false;
        // Two permits: the held read and one more.
        scans.released.release(2);
        // Two reads: the held scan and the queued one.
        QTRY_COMPARE(scans.callCount(path), 2);
    }

    void fileChangesBecomeScopedOrFullRefreshes()
    {
        // Five real repositories, watched for file changes.
        std::vector<std::unique_ptr<GitFixture>> fixtures;
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            fixtures.push_back(std::make_unique<GitFixture>(QStringLiteral("w%1").arg(i)));
            paths.append(fixtures.back()->path());
        }
        // Real reads, counted, with the scanner's own first scan.
        CountingScanner counting(paths);
        RepositoryScanner &scanner = *counting.scanner;
        QList<RepositoryRefreshTrigger> fullScans;
        // Records the trigger of every full scan from here on.
        connect(&scanner, &RepositoryScanner::isScanningChanged, &scanner, [&] {
            if (scanner.isScanning())
                fullScans.append(scanner.activeRefreshRequest()->trigger);
        });
        // Waits for the first scan the scanner runs on its own.
        QTRY_VERIFY_WITH_TIMEOUT(scanner.lastScan().has_value() && !scanner.isScanning(), 20000);
        // All five are watched.
        QCOMPARE(scanner.watchedPaths().size(), 5);
        QTest::qWait(300); // let the watcher settle past the first scan's own git activity

        const int before = counting.calls(paths.at(0));
        // A new file in one repository.
        fixtures.at(0)->writeFile(QStringLiteral("src/new.txt"));
        // Refreshes that repository alone.
        QTRY_COMPARE_WITH_TIMEOUT(counting.calls(paths.at(0)), before + 1, 10000);
        // Logged as a scoped refresh naming only that repository.
        QTRY_VERIFY(readLog(m_logPath).contains(
            QStringLiteral("FSEVENT scoped refresh repos=%1 paths[").arg(paths.at(0))));
        QTRY_VERIFY(scanner.gitScanInProgressForRepo().isEmpty());
        QTest::qWait(500); // the refresh's own git runs must not echo into more refreshes
        // Reads of w0 once things are quiet.
        const int settled = counting.calls(paths.at(0));

        // Writes under node_modules and to .git/index.lock are ignored.
        fixtures.at(1)->writeFile(QStringLiteral("node_modules/pkg/index.js"));
        fixtures.at(1)->writeFile(QStringLiteral(".git/index.lock"));
        QTest::qWait(700);
        // w1 was read only by the first scan.
        QCOMPARE(counting.calls(paths.at(1)), 1);
        // Only the one FSEVENT line from w0.
        QCOMPARE(readLog(m_logPath).count(QStringLiteral("FSEVENT")), 1);
        // w0 was not read again.
        QCOMPARE(counting.calls(paths.at(0)), settled);
        QVERIFY(fullScans.isEmpty()); // the initial scan started before the spy was connected

        // A change in every repository at once.
        for (const auto &fixture : fixtures)
            fixture->writeFile(QStringLiteral("again.txt"));
        // Brings one full scan instead of five scoped refreshes.
        QTRY_COMPARE_WITH_TIMEOUT(fullScans.size(), 1, 10000);
        QCOMPARE(fullScans.last(), RepositoryRefreshTrigger::FileSystemEvent);
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 20000);

        scanner.requestFileSystemRefresh({}); // the watcher's overflow
        // An empty list brings a full scan too.
        QTRY_COMPARE_WITH_TIMEOUT(fullScans.size(), 2, 10000);
        QCOMPARE(fullScans.last(), RepositoryRefreshTrigger::FileSystemEvent);
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 20000);
    }

    // A file saved while Scan fetches shows on its card during the pass, however long another
    // repository's fetch goes on writing its .git; and the fetches' own writes ask for no
    // refresh, full or targeted, after the pass.
    void fileSavedWhileScanFetchesShowsDuringThePass()
    {
        // Six real repositories; the last one's fetch is held at its origin.
        std::vector<std::unique_ptr<GitFixture>> fixtures;
        QStringList paths;
        for (int i = 0; i < 6; ++i) {
            fixtures.push_back(std::make_unique<GitFixture>(QStringLiteral("f%1").arg(i)));
            paths.append(fixtures.back()->path());
        }
        // The pass will stay in the last repository, whose fetch goes on writing its .git.
        const QString busy = paths.last();
        // Holds the last repository's fetch at its origin until released.
        HeldOrigin held(*fixtures.back());
        RepositoryScanner::Timing timing = fastTiming();
        // Seconds, like the other fields, so the cap never fires within the test.
        timing.fileWatchMaximumDelay = 600; // only a pause reports a change within the test's time
        CountingScanner counting(paths, timing);
        RepositoryScanner &scanner = *counting.scanner;
        // The first scan the scanner runs on its own has ended.
        QTRY_VERIFY_WITH_TIMEOUT(scanner.lastScan().has_value() && !scanner.isScanning(), 20000);
        // Counts full scans from here on.
        const std::shared_ptr<int> fullScans = countFullScans(scanner);

        // A new commit on every origin, so that each fetch writes objects and remote refs.
        QTemporaryDir clones;
        // A commit pushed to each origin from a clone in a temporary folder.
        for (const auto &fixture : fixtures) {
            const QString clone = clones.filePath(fixture->name());
            fixture->git({ QStringLiteral("clone"), QStringLiteral("-q"), fixture->originPath(), clone },
                         clones.path());
            fixture->addCommits(1, clone);
            fixture->git({ QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"),
                           QStringLiteral("main") },
                         clone);
        }

        // A fetch-only scan; the test waits until the held fetch reaches its origin.
        scanner.requestRefresh({ RepositoryRefreshTrigger::Manual, false, false, false, true });
        QTRY_VERIFY_WITH_TIMEOUT(held.fetchWaits(), 20000);
        // The count of uncommitted changes shown for a path, -1 if it is not listed.
        const auto shownChanges = [&](const QString &path) {
            for (const GitRepository &repo : scanner.repositories()) {
                if (repo.path() == path)
                    return repo.uncommittedChanges().size();
            }
            return qsizetype(-1);
        };
        // Nothing uncommitted before the save.
        QCOMPARE(shownChanges(paths.at(0)), 0);
        // A file saved while the scan is still fetching.
        fixtures.at(0)->writeFile(QStringLiteral("README.md"), "saved during the scan\n");
        bool shown = false;
        QElapsedTimer writing;
        writing.start();
        // Keeps writing FETCH_HEAD in the busy repository's .git (the third argument names that
        // repository) every 50 ms, so its .git never pauses, until the saved file shows, for up to
        // 10 s.
        while (!shown && writing.elapsed() < 10000) {
            fixtures.at(0)->writeFile(QStringLiteral(".git/FETCH_HEAD"), "x\n", busy);
            shown = QTest::qWaitFor([&] { return shownChanges(paths.at(0)) == 1; }, 50);
        }
        QVERIFY(shown);
        // The scan is still held in the busy repository's fetch.
        QVERIFY(scanner.isScanning());

        // Lets the held fetch go.
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning() && scanner.gitScanInProgressForRepo().isEmpty(),
                                 20000);
        for (const GitRepository &repo : scanner.repositories())
            QCOMPARE(repo.syncStatus().behindCount(), 1); // the fetches wrote what they brought

        // Reported no later than every change before it.
        fixtures.at(1)->writeFile(QStringLiteral("sentinel.txt"));
        // A file written in the second repository after all of that.
        QTRY_VERIFY_WITH_TIMEOUT(
            readLog(m_logPath).contains(QStringLiteral("FSEVENT scoped refresh repos=%1 ").arg(paths.at(1))),
            10000);
        QTRY_VERIFY(scanner.gitScanInProgressForRepo().isEmpty());
        QStringList events;
        // From each FSEVENT line keeps the text after "] " and before " paths[", dropping the time
        // and the list of paths.
        for (const QString &line : readLog(m_logPath).split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("FSEVENT")))
                events.append(line.section(QStringLiteral("] "), 1).section(QStringLiteral(" paths["), 0, 0));
        }
        // Only two scoped refreshes: for the saved file and for the sentinel. The fetches' own
        // writes asked for none.
        QCOMPARE(events,
                 (QStringList { QStringLiteral("FSEVENT scoped refresh repos=%1").arg(paths.at(0)),
                                QStringLiteral("FSEVENT scoped refresh repos=%1").arg(paths.at(1)) }));
        // One full scan: the fetch scan.
        QCOMPARE(*fullScans, 1);
        // Nothing queued after it.
        QVERIFY(!scanner.queuedRefreshRequest());
    }

    // A fetch the user runs while the app reads that repository shows on its card without
    // another Scan: what the user's fetch writes is reported even while the app reads there.
    void userFetchDuringTheAppsReadIsShown()
    {
        // A real repository whose origin gets one commit from another clone.
        GitFixture fixture(QStringLiteral("fetched"));
        QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath(QStringLiteral("other"));
        fixture.git({ QStringLiteral("clone"), QStringLiteral("-q"), fixture.originPath(), other });
        fixture.addCommits(1, other);
        fixture.git({ QStringLiteral("push"), QStringLiteral("-q") }, other);
        // Real reads, counted.
        CountingScanner counting({ fixture.path() });
        RepositoryScanner &scanner = *counting.scanner;
        QTRY_VERIFY_WITH_TIMEOUT(scanner.lastScan().has_value() && !scanner.isScanning(), 20000);
        // The clone has not fetched yet, so it shows 0.
        QCOMPARE(shownVersion(scanner, fixture.path()), 0);
        const std::shared_ptr<int> fullScans = countFullScans(scanner);

        // The scan's read has taken its snapshot and is not done yet when the user's fetch lands.
        counting.holdAfterNextRead(fixture.path());
        // Lets the held read go if a check fails before the test does.
        auto release = qScopeGuard([&] { counting.release(); });
        // A git-only scan whose read is held after its snapshot.
        scanner.requestRefresh(kGitOnly);
        // Two reads with a snapshot: the first scan's and the held one.
        QTRY_COMPARE_WITH_TIMEOUT(counting.reads(fixture.path()), 2, 20000);
        // The user's fetch writes the new commit into .git while the scan's read is held.
        fixture.git({ QStringLiteral("fetch"), QStringLiteral("-q") });
        // Released by hand from here on.
        release.dismiss();
        counting.release();

        // The fetched commit shows without another scan.
        QTRY_COMPARE_WITH_TIMEOUT(shownVersion(scanner, fixture.path()), 1, 10000);
        QTRY_VERIFY(!scanner.isScanning() && scanner.gitScanInProgressForRepo().isEmpty());
        // The held scan was the only full scan.
        QCOMPARE(*fullScans, 1);
    }

    // A change during a full scan is its repository's own refresh, shown at once; the scan, which
    // read that repository before the change, neither puts its older snapshot back nor is
    // followed by another full scan.
    void fileChangeDuringAFullScanRefreshesItsRepositoryAtOnce()
    {
        // Two fake repositories; the scan reads a and is then held in b.
        FakeScans scans;
        const QStringList paths = addRepos(scans, 2);
        const QString a = paths.at(0);
        const QString b = paths.at(1);
        auto scanner = makeScanner(scans, nullptr, paths);
        // Counts the first scan too, so two full scans are expected at the end.
        const std::shared_ptr<int> fullScans = countFullScans(*scanner);
        scanOnce(*scanner);
        const auto release = qScopeGuard([&] { scans.slowReadReleased.release(4); });

        scans.holdNextRead(b); // the scan has read a and stays in b
        scanner->requestRefresh(kGitOnly);
        QTRY_COMPARE(scans.callCount(b), 2);
        // a changes after the scan read it.
        scans.setVersion(a, 1);
        // A file change in a while the scan is held in b.
        scanner->requestFileSystemRefresh({ a + QStringLiteral("/src/main.c") });
        // Shown at once, by a's own refresh.
        QTRY_COMPARE(shownVersion(*scanner, a), 1);
        QVERIFY(scanner->isScanning());
        // No full scan queued for it.
        QVERIFY(!scanner->queuedRefreshRequest());

        // The scan finishes.
        scans.slowReadReleased.release();
        QTRY_VERIFY(!scanner->isScanning());
        // Its older read of a does not put version 0 back.
        QCOMPARE(shownVersion(*scanner, a), 1);
        QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        QTest::qWait(100);
        // Two full scans: the first and the held one.
        QCOMPARE(*fullScans, 2);
        // a read three times: two scans and its own refresh; b only by the two scans.
        QCOMPARE(scans.callCount(a), 3);
        QCOMPARE(scans.callCount(b), 2);
    }

    // A targeted refresh that read a repository before a full scan did and finishes after the
    // scan has published leaves the scan's newer snapshot.
    void olderReadNeverReplacesANewerSnapshot()
    {
        // A single fake repository, "/r/00".
        FakeScans scans;
        const QString a = addRepos(scans, 1).constFirst();
        auto scanner = makeScanner(scans, nullptr, { a });
        scanOnce(*scanner);
        const auto release = qScopeGuard([&] { scans.slowReadReleased.release(4); });

        // The targeted read copies version 1, then waits.
        scans.setVersion(a, 1);
        scans.holdNextRead(a);
        scanner->refreshGitForRepo(a);
        QTRY_COMPARE(scans.callCount(a), 2);
        // The full scan reads version 2 and publishes while the targeted read waits.
        scans.setVersion(a, 2);
        scanOnce(*scanner);
        QCOMPARE(shownVersion(*scanner, a), 2);

        // The targeted read finishes after the scan.
        scans.slowReadReleased.release();
        QTRY_VERIFY(scanner->gitScanInProgressForRepo().isEmpty());
        // Version 2 still stands.
        QCOMPARE(shownVersion(*scanner, a), 2);
    }

    // A change in a repository the running full scan has not shown yet waits for the scan, then
    // refreshes that repository alone.
    void fileChangeInARepositoryTheScanHasNotShownWaitsForIt()
    {
        // Two fake repositories; the scanner starts with only the first.
        FakeScans scans;
        const QStringList paths = addRepos(scans, 2);
        const QString added = paths.at(1);
        // The second is added later.
        auto scanner = makeScanner(scans, nullptr, { paths.at(0) });
        const std::shared_ptr<int> fullScans = countFullScans(*scanner);
        scanOnce(*scanner);
        const auto release = qScopeGuard([&] { scans.slowReadReleased.release(4); });

        // The scan the add brings is held in the added repository, after it took its snapshot.
        scans.holdNextRead(added);
        // The add starts a full scan.
        addRepoAndWait(*scanner, added);
        QTRY_COMPARE(scans.callCount(added), 1);
        // The added repository changes while its held read has the older snapshot.
        scans.setVersion(added, 1);
        // A change in a repository the running scan has not shown yet.
        scanner->requestFileSystemRefresh({ added + QStringLiteral("/notes.txt") });
        QTRY_VERIFY(
            readLog(m_logPath).contains(QStringLiteral("FSEVENT waiting for full scan repos=%1").arg(added)));
        // No full scan queued for it.
        QVERIFY(!scanner->queuedRefreshRequest());

        scans.slowReadReleased.release();
        // After the scan, its own refresh shows version 1.
        QTRY_COMPARE(shownVersion(*scanner, added), 1);
        QTRY_VERIFY(!scanner->isScanning() && scanner->gitScanInProgressForRepo().isEmpty());
        QTest::qWait(100);
        // Two full scans: the first and the add's.
        QCOMPARE(*fullScans, 2);
        // Read twice: by the scan and its own refresh.
        QCOMPARE(scans.callCount(added), 2);
    }

    void replacedRepositoryIsWatchedAgainAfterAFullScan()
    {
        // A real repository, replaced below by a fresh clone at the same path.
        GitFixture fixture(QStringLiteral("replaced"));
        const QString path = fixture.path();
        CountingScanner counting({ path });
        RepositoryScanner &scanner = *counting.scanner;
        // The first scan the scanner runs on its own has ended.
        QTRY_VERIFY_WITH_TIMEOUT(scanner.lastScan().has_value() && !scanner.isScanning(), 20000);

        // Deleted and cloned afresh at the same place; the swap leaves no moment for a scan to
        // see the path missing.
        const QString fresh = path + QStringLiteral(".fresh");
        // Cloned next to it, then swapped in.
        fixture.git({ QStringLiteral("clone"), QStringLiteral("-q"), fixture.originPath(), fresh },
                    QFileInfo(path).path());
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(QDir().rename(fresh, path));
        QTest::qWait(500); // the deletion's own refresh
        // A full scan after the swap.
        scanOnce(scanner);
        QTRY_VERIFY(scanner.gitScanInProgressForRepo().isEmpty());

        // Reads before the new files.
        const int before = counting.calls(path);
        bool refreshed = false;
        // Up to 20 tries, 500 ms each: a new file each time until a read follows, showing the new
        // tree is watched.
        for (int attempt = 0; attempt < 20 && !refreshed; ++attempt) {
            fixture.writeFile(QStringLiteral("src/after-%1.txt").arg(attempt));
            refreshed = QTest::qWaitFor([&] { return counting.calls(path) > before; }, 500);
        }
        QVERIFY(refreshed);
    }

    void repositoryClonedAgainLongAfterItsRemovalIsWatched()
    {
        // A real repository, removed and later cloned again at the same path.
        GitFixture fixture(QStringLiteral("recloned"));
        const QString path = fixture.path();
        CountingScanner counting({ path });
        RepositoryScanner &scanner = *counting.scanner;
        QTRY_VERIFY_WITH_TIMEOUT(scanner.lastScan().has_value() && !scanner.isScanning(), 20000);
        // Waits until no scan, targeted read or queued request is left.
        const auto settle = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning() && scanner.gitScanInProgressForRepo().isEmpty()
                                         && !scanner.queuedRefreshRequest(),
                                     20000);
        };

        // Gone for a while: the scans of that time (two, as the fast timing stands in for the
        // seconds a user waits) drop the repository and re-arm the watcher without it.
        QVERIFY(QDir(path).removeRecursively());
        // Two failed scans drop the repository's snapshot.
        scanOnce(scanner);
        scanOnce(scanner);
        settle();
        QCOMPARE(scanner.repositories().size(), 1);
        // Listed as a placeholder.
        QVERIFY(scanner.repositories().constFirst().isPlaceholder());
        // Not watched any more.
        QVERIFY(scanner.watchedPaths().isEmpty());

        // Cloned again at the same path.
        fixture.git({ QStringLiteral("clone"), QStringLiteral("-q"), fixture.originPath(), path },
                    QFileInfo(path).path());
        // Read well again, with no scan asked for by the test.
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.repositories().constFirst().readProblem(), 10000);
        QCOMPARE(scanner.repositories().size(), 1);
        // Waits for that read and anything it set off.
        settle();

        // Reads before the new file.
        const int before = counting.calls(path);
        fixture.writeFile(QStringLiteral("src/after.txt"));
        // The file is seen: the repository is watched again.
        QTRY_VERIFY_WITH_TIMEOUT(counting.calls(path) > before, 10000);
        // and shows as one uncommitted change.
        QTRY_COMPARE_WITH_TIMEOUT(scanner.repositories().constFirst().uncommittedChanges().size(), 1, 10000);
    }

    void watchRootsAndAffectedRepositories()
    {
        // Maps watched roots to the repository they belong to; "/w/tree" is a root outside
        // "/r/outer" that belongs to it.
        const QHash<QString, QString> roots { { QStringLiteral("/r/outer"), QStringLiteral("/r/outer") },
                                              { QStringLiteral("/r/outer/inner"),
                                                QStringLiteral("/r/outer/inner") },
                                              { QStringLiteral("/w/tree"), QStringLiteral("/r/outer") } };
        // The repositories that changed paths touch, or nothing when none match.
        const auto affected = [&](const QStringList &paths) {
            return WatchRootMapping::repoPathsAffected(QSet<QString>(paths.cbegin(), paths.cend()), roots);
        };
        // A path under the nested root belongs to the inner repository only.
        QCOMPARE(affected({ QStringLiteral("/r/outer/inner/a.c") }),
                 (QSet<QString> { QStringLiteral("/r/outer/inner") }));
        // The root itself, with a trailing slash, belongs to its repository.
        QCOMPARE(affected({ QStringLiteral("/r/outer/") }), (QSet<QString> { QStringLiteral("/r/outer") }));
        // A path under a root outside the repository maps to that repository.
        QCOMPARE(affected({ QStringLiteral("/w/tree/x") }), (QSet<QString> { QStringLiteral("/r/outer") }));
        // A shared prefix is not enough: "/r/outerx" is not under "/r/outer".
        QCOMPARE(affected({ QStringLiteral("/r/outerx/a") }), std::nullopt);
        // No paths give nothing, not an empty set.
        QCOMPARE(affected({}), std::nullopt);
    }
};

// The .moc include after it is needed because the Q_OBJECT class is declared in this .cpp, not in
// a header.
QUORVANE_TEST_GUILESS_MAIN(TestRepositoryScanner)
#include "tst_repositoryscanner.moc"
