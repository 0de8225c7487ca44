/*
 * Tests RunnerMonitor, which turns repository scans into a published picture of runners and
 * errors, and RunnerSnapshotCache, which keeps that picture on disk across restarts. A Fixture
 * builds the monitor from injected parts: a scan handler that can be held at a semaphore, and a
 * slug resolver. It also supplies a cache loader, saver and clearer working on one file in a
 * temporary directory, plus a settable clock. Tests drive scans with refreshNow and wait for
 * isRefreshing to fall, then check the picture, the save count and the file. Later tests cover
 * requests made during a scan, switching monitoring off, the timer interval, and the API budget
 * using the real scanner over a gh stub.
 */
#include "common/GhRunnerReplies.h"
#include "common/GhStub.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/runners/RunnerMonitor.h"
#include "services/runners/RunnerScanner.h"
#include "services/runners/RunnerSnapshotCache.h"

#include <QFile>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using GhRunnerReplies::runnerList;
using GhRunnerReplies::runnersKey;

namespace {

// Every runner here belongs to acme/web and carries the self-hosted label plus a service name
// built from its own name, so equal arguments give equal runners.
GitHubRunnerStatus runner(qint64 id, const QString &name, bool busy = false)
{
    return GitHubRunnerStatus(QStringLiteral("acme/web"), id, name, true, busy,
                              { QStringLiteral("self-hosted") },
                              QLatin1String("actions.runner.acme-web.") + name, std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt);
}

QDateTime at(int seconds)
{
    // A fixed base, so times differ only by the given seconds: at(302) is exactly 300 s after
    // at(2).
    return QDateTime::fromSecsSinceEpoch(1'800'000'000 + seconds, Qt::UTC);
}

// "acme/web#11", with " offline" or " busy" after it when so.
QStringList describe(const QList<GitHubRunnerStatus> &runners)
{
    QStringList texts;
    for (const GitHubRunnerStatus &runner : runners)
        texts.append(runner.id() + (runner.online() ? QString() : QStringLiteral(" offline"))
                     + (runner.busy() ? QStringLiteral(" busy") : QString()));
    return texts;
}

// The real runner scan, with `gh` for gh and no runner services on this computer.
RunnerMonitor::ScanHandler stubScan(const GhStub &gh)
{
    // The tools are built once from the stub and captured by value; each scan reads the stub's
    // replies as they stand when it runs.
    return
        [tools = GhRunnerReplies::tools(gh)](const QStringList &slugs, const std::optional<QString> &prefix) {
            return RunnerScanner::scan(slugs, prefix, tools);
        };
}

// A scan handler whose answers the test sets; it can hold each scan until the test lets it go.
struct FakeScan
{
    // Incremented before the gate, so a test can see that a scan has started while it is still
    // held; atomic because scans run off the test thread, as the destructor's wait for background
    // tasks shows.
    std::atomic<int> calls { 0 };
    // Each held scan takes one permit; releasing a permit before a refresh lets that refresh's
    // scan pass at once.
    QSemaphore gate;
    std::atomic<bool> gated { false };
    // Guards next and the last slugs and prefix, which the test writes and the scan thread reads.
    QMutex mutex;
    GitHubRunnerScanResult next;
    QStringList lastSlugs;
    std::optional<QString> lastPrefix;

    void answer(const GitHubRunnerScanResult &result)
    {
        QMutexLocker lock(&mutex);
        next = result;
    }
};

// The monitor with fake scans and slugs and the real snapshot cache in a temporary directory.
struct Fixture
{
    QTemporaryDir dir;
    // The file lies in a config subdirectory of the temporary directory, so tests that write it by
    // hand must create that directory first.
    RunnerSnapshotCache cache { dir.filePath(QStringLiteral("config/runner-cache.json")) };
    AppConfiguration configuration;
    QStringList slugs { QStringLiteral("acme/web") };
    // Shared, so the scan handler co-owns the fake and does not depend on the fixture's lifetime.
    std::shared_ptr<FakeScan> scan = std::make_shared<FakeScan>();
    // Counts cacheSaver calls, so tests can tell when the monitor chose to write the file.
    int saves = 0;
    // The clock the monitor reads; tests move it to check times that are stamped without a scan.
    QDateTime now = at(500);

    // Zero starts no periodic timer, so scans happen only at start-up and on refreshNow.
    Fixture() { configuration.runnerRefreshIntervalSeconds = 0; }

    ~Fixture()
    {
        // Never leave a background scan waiting, nor one running on this fixture's members.
        scan->gate.release(1000);
        // More permits than any test uses are released first, so a held scan can finish; waiting
        // for all background tasks then keeps a scan from touching members that are already
        // destroyed.
        BackgroundTasks::waitForAll();
    }

    // Scans with `scanHandler` when given, else with the fake.
    std::unique_ptr<RunnerMonitor> make(bool autoStart = true, int millisecondsPerSecond = 1000,
                                        RunnerMonitor::ScanHandler scanHandler = {})
    {
        RunnerMonitor::Dependencies dependencies;
        dependencies.autoStart = autoStart;
        dependencies.millisecondsPerSecond = millisecondsPerSecond;
        std::shared_ptr<FakeScan> fake = scan;
        // Used unless a scanHandler is passed; a passed handler replaces this one, and its scans
        // are not counted in calls.
        dependencies.scanHandler = [fake](const QStringList &slugs, const std::optional<QString> &prefix) {
            ++fake->calls;
            if (fake->gated)
                fake->gate.acquire();
            QMutexLocker lock(&fake->mutex);
            fake->lastSlugs = slugs;
            fake->lastPrefix = prefix;
            // Returns a copy of the most recently set answer, taken under the lock.
            return fake->next;
        };
        if (scanHandler)
            dependencies.scanHandler = std::move(scanHandler);
        // Read at every refresh, so clearing slugs in a test takes effect at the next refresh.
        dependencies.slugResolver = [this](const AppConfiguration &) {
            return slugs;
        };
        // The loader, saver and clearer all work on this copy, which names the same file the test
        // reads through cache.
        const RunnerSnapshotCache cacheCopy = cache;
        dependencies.cacheLoader = [cacheCopy] {
            return cacheCopy.load();
        };
        dependencies.cacheSaver = [this, cacheCopy](const GitHubRunnerScanResult &snapshot) {
            ++saves;
            cacheCopy.save(snapshot);
        };
        dependencies.cacheClearer = [cacheCopy] {
            cacheCopy.clear();
        };
        dependencies.now = [this] {
            return now;
        };
        // The configuration is fetched through this lambda, so changes made after make are seen
        // whenever the monitor next reads it.
        return std::make_unique<RunnerMonitor>([this] { return configuration; }, dependencies);
    }

    bool cacheExists() const { return QFile::exists(cache.filePath()); }
};

void waitForIdle(const RunnerMonitor &monitor)
{
    // Polls while processing events until no scan is running, and fails after QtTest's default
    // timeout.
    QTRY_VERIFY(!monitor.isRefreshing());
}

} // namespace

class TestRunnerMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cacheRoundTripsAndIgnoresBadFiles()
    {
        Fixture f;
        const GitHubRunnerScanResult snapshot(at(1), { runner(1, "a"), runner(2, "b", true) },
                                              { "gh api: slow" });
        f.cache.save(snapshot);
        QCOMPARE(f.cache.load(), std::optional<GitHubRunnerScanResult>(snapshot));
        const QJsonDocument written = QJsonDocument::fromJson([&] {
            QFile file(f.cache.filePath());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }());
        // QJsonObject lists its keys sorted, so this pins the file to exactly these three
        // top-level keys.
        QCOMPARE(written.object().keys(), QStringList({ "errors", "generatedAt", "runners" }));

        // Not JSON, an array at the top level, a missing errors key, and a runner lacking its
        // fields: each must make load return nothing.
        for (const QByteArray &bad :
             { QByteArray("{not json"), QByteArray("[]"), QByteArray(R"({"generatedAt": 1, "runners": []})"),
               QByteArray(R"({"generatedAt": 1, "errors": [], "runners": [{"name": "x"}]})") }) {
            QFile file(f.cache.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bad);
            file.close();
            QVERIFY2(!f.cache.load(), bad.constData());
        }
        f.cache.clear();
        QVERIFY(!f.cacheExists());
        f.cache.clear(); // A missing file is fine.
    }

    void cacheSetsAsideWhatItCannotUseAndWritesOwnerOnly_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : { "directory", "oversized", "garbage" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void cacheSetsAsideWhatItCannotUseAndWritesOwnerOnly()
    {
        QFETCH(QString, kind);
        Fixture f;
        const QString directory = QFileInfo(f.cache.filePath()).absolutePath();
        QVERIFY(QDir().mkpath(directory));
        // Per row, puts a directory, an oversized file or garbage at the cache path.
        TestFiles::makeUnusable(f.cache.filePath(), kind);
        QVERIFY(!f.cache.load());
        // The unusable entry is moved aside under a broken- name instead of being left in place,
        // and exactly one such name appears.
        QCOMPARE(TestFiles::namesStartingWith(directory, QStringLiteral("runner-cache.json.broken-")).size(),
                 1);

        const GitHubRunnerScanResult snapshot(at(1), { runner(1, "a") }, {});
        // Under umask 022 a plain file would be 0644, so expecting 0600 shows the cache sets
        // owner-only access itself; the old umask is restored right after saving.
        const mode_t umask = ::umask(022);
        f.cache.save(snapshot);
        ::umask(umask);
        QCOMPARE(TestFiles::permissions(f.cache.filePath()), 0600);
        QCOMPARE(f.cache.load(), std::optional<GitHubRunnerScanResult>(snapshot));
    }

    void seedsFromCacheAtStart()
    {
        Fixture f;
        const GitHubRunnerScanResult cached(at(1), { runner(1, "a"), runner(2, "b") }, { "old error" });
        f.cache.save(cached);
        // Holding the first scan shows that the cached picture is published at construction, not
        // by a scan.
        f.scan->gated = true;
        auto monitor = f.make();
        // Shown at once, before the first scan ends.
        QVERIFY(monitor->isRefreshing());
        QCOMPARE(monitor->runners(), cached.runners());
        QCOMPARE(monitor->errors(), cached.errors());
        QCOMPARE(monitor->lastRefresh(), std::optional<QDateTime>(at(1)));

        // The first non-empty scan writes the file even when nothing changed.
        f.scan->answer(GitHubRunnerScanResult(at(2), cached.runners(), cached.errors()));
        f.scan->gate.release();
        waitForIdle(*monitor);
        // One save, even though the runners and errors match what was cached.
        QCOMPARE(f.saves, 1);
        QCOMPARE(f.cache.load()->generatedAt(), at(2));

        // An unchanged result publishes only the time and does not write the file at every
        // refresh; the file's time follows once it is minutes behind, and when the monitor goes.
        f.scan->answer(GitHubRunnerScanResult(at(3), cached.runners(), cached.errors()));
        f.scan->gate.release();
        monitor->refreshNow(false);
        waitForIdle(*monitor);
        QCOMPARE(monitor->lastRefresh(), std::optional<QDateTime>(at(3)));
        // at(3) is only one second past the file's at(2), so the time is published but the file is
        // not written.
        QCOMPARE(f.saves, 1);
        // at(302) is 300 s past the file's time, enough for the write to follow.
        f.scan->answer(GitHubRunnerScanResult(at(2 + 300), cached.runners(), cached.errors()));
        f.scan->gate.release();
        monitor->refreshNow(false);
        waitForIdle(*monitor);
        QCOMPARE(f.saves, 2);
        QCOMPARE(f.cache.load()->generatedAt(), at(2 + 300));
        // at(310) is only 8 s past the file's at(302), so again nothing is written.
        f.scan->answer(GitHubRunnerScanResult(at(310), cached.runners(), cached.errors()));
        f.scan->gate.release();
        monitor->refreshNow(false);
        waitForIdle(*monitor);
        QCOMPARE(f.saves, 2);
        // Destroying the monitor writes the unsaved at(310), which is the third save.
        monitor.reset();
        QCOMPARE(f.saves, 3);
        QCOMPARE(f.cache.load()->generatedAt(), at(310));
    }

    // After a restart, a runner kept for a repository that does not answer was last seen at the
    // last listing that showed it, not when the saved picture last changed.
    void lastSeenSurvivesARestart()
    {
        Fixture f;
        {
            // Without autoStart, only the two explicit scans run; leaving the block destroys the
            // monitor, so the file holds the last listing, at(2).
            auto monitor = f.make(false);
            for (const int listed : { 1, 2 }) {
                f.scan->answer(GitHubRunnerScanResult(at(listed), { runner(1, "a") }, {}));
                monitor->refreshNow(true);
                waitForIdle(*monitor);
            }
        }
        // The fourth argument names acme/web as failed, so its runner is kept rather than dropped.
        f.scan->answer(GitHubRunnerScanResult(at(3), {}, { QStringLiteral("gh api failed for acme/web: x") },
                                              { QStringLiteral("acme/web") }));
        auto restarted = f.make(false);
        // The restarted monitor is seeded from the file before any scan runs.
        QCOMPARE(restarted->lastRefresh(), std::optional<QDateTime>(at(2)));
        restarted->refreshNow(true);
        waitForIdle(*restarted);
        QCOMPARE(restarted->runners().size(), 1);
        // The kept runner was last seen at at(2), its last listing, not at the failed scan's
        // at(3).
        QCOMPARE(restarted->runners().constFirst().lastSeenAt(), std::optional<QDateTime>(at(2)));
    }

    void emptyOrCorruptCacheSeedsNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A cache with no runners seeds nothing, just like a truncated file or an errors value
        // that is not a list.
        QTest::newRow("no runners") << QByteArray(R"({"errors": ["x"], "generatedAt": 1, "runners": []})");
        QTest::newRow("corrupt") << QByteArray("{\"errors\": [");
        QTest::newRow("wrong type") << QByteArray(R"({"errors": "x", "generatedAt": 1, "runners": []})");
    }

    void emptyOrCorruptCacheSeedsNothing()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.cache.filePath()).absolutePath()));
        QFile file(f.cache.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // Set before make, because autoStart scans at once.
        f.scan->answer(GitHubRunnerScanResult(at(2), { runner(1, "a") }, {}));
        auto monitor = f.make();
        QVERIFY(monitor->runners().isEmpty());
        QVERIFY(monitor->errors().isEmpty());
        QVERIFY(!monitor->lastRefresh());
        // The first scan replaces the file with a good one.
        waitForIdle(*monitor);
        QCOMPARE(f.cache.load()->runners(), QList<GitHubRunnerStatus>({ runner(1, "a") }));
    }

    void keepsRunnersWhenScanFindsNone()
    {
        Fixture f;
        // The surrounding spaces are trimmed before the prefix reaches the scan, as the check of
        // lastPrefix shows.
        f.configuration.runnerNamePrefix = QStringLiteral("  build- ");
        const QList<GitHubRunnerStatus> shown { runner(1, "build-a") };
        f.scan->answer(GitHubRunnerScanResult(at(1), shown, {}));
        auto monitor = f.make();
        waitForIdle(*monitor);
        QCOMPARE(monitor->runners(), shown);
        QCOMPARE(f.scan->lastSlugs, QStringList({ "acme/web" }));
        QCOMPARE(f.scan->lastPrefix, std::optional<QString>(QStringLiteral("build-")));

        QCOMPARE(monitor->scannedRepoCount(), 1);

        // gh failed: the runners stay, the error is shown and written with them.
        f.scan->answer(
            GitHubRunnerScanResult(at(2), {}, { "gh api failed for acme/web: boom" }, { "acme/web" }));
        monitor->refreshNow(true);
        waitForIdle(*monitor);
        // Kept as last seen by the scan before.
        const QList<GitHubRunnerStatus> kept { shown.constFirst().keptSince(at(1)) };
        QCOMPARE(monitor->runners(), kept);
        QCOMPARE(monitor->errors(), QStringList({ "gh api failed for acme/web: boom" }));
        QCOMPARE(monitor->lastRefresh(), std::optional<QDateTime>(at(2)));
        // The kept runner and the error are written together, stamped with the failed scan's time.
        QCOMPARE(
            f.cache.load(),
            std::optional<GitHubRunnerScanResult>(GitHubRunnerScanResult(at(2), kept, monitor->errors())));

        // An error-free scan that finds none (the runners were removed, or the prefix matches
        // none): the picture empties and the cache goes.
        f.scan->answer(GitHubRunnerScanResult(at(3), {}, {}));
        monitor->refreshNow(true);
        waitForIdle(*monitor);
        QVERIFY(monitor->runners().isEmpty());
        QVERIFY(monitor->errors().isEmpty());
        QCOMPARE(monitor->lastRefresh(), std::optional<QDateTime>(at(3)));
        QVERIFY(!f.cacheExists());

        // An error that is no repository's (the runner services could not be listed) keeps
        // nothing: every repository answered.
        f.scan->answer(GitHubRunnerScanResult(at(3), shown, {}));
        monitor->refreshNow(true);
        waitForIdle(*monitor);
        QCOMPARE(monitor->runners(), shown);
        // No failed slug is named, so this error belongs to no repository and the empty result
        // replaces everything.
        f.scan->answer(GitHubRunnerScanResult(at(3), {}, { "systemctl show failed: exit status 1" }));
        monitor->refreshNow(true);
        waitForIdle(*monitor);
        QVERIFY(monitor->runners().isEmpty());
        QVERIFY(!f.cacheExists());

        // No slug at all: the picture empties and the cache goes, without a scan.
        f.scan->answer(GitHubRunnerScanResult(at(4), shown, {}));
        monitor->refreshNow(true);
        waitForIdle(*monitor);
        QCOMPARE(monitor->runners(), shown);
        // A snapshot of the scan count, to prove that the slug-less refresh calls no scan.
        const int calls = f.scan->calls;
        f.slugs.clear();
        monitor->refreshNow(true);
        waitForIdle(*monitor);
        QCOMPARE(f.scan->calls, calls);
        QVERIFY(monitor->runners().isEmpty());
        QVERIFY(monitor->errors().isEmpty());
        // With no scan, the published time comes from the injected clock, at(500).
        QCOMPARE(monitor->lastRefresh(), std::optional<QDateTime>(f.now));
        QCOMPARE(monitor->scannedRepoCount(), 0);
        QVERIFY(!f.cacheExists());
    }

    void eachRepositoryKeepsOrReplacesItsOwnRunners_data()
    {
        QTest::addColumn<QByteArray>("web");
        QTest::addColumn<QByteArray>("api");
        QTest::addColumn<QStringList>("runners");
        QTest::addColumn<QStringList>("failedSlugs");
        // Both start answering: web with 11 and 12, api with 21. A null list is HTTP 502.
        const QByteArray fails;
        // web's runners are kept with their old marks, while api's new list replaces its old one,
        // offline flag included; the picture lists acme/api before acme/web.
        QTest::newRow("web fails, api answers")
            << fails << runnerList({ "21:api-1:offline", "22:api-2" })
            << QStringList { "acme/api#21 offline", "acme/api#22", "acme/web#11", "acme/web#12" }
            << QStringList { "acme/web" };
        // A successful empty answer empties web, while api keeps its runner.
        QTest::newRow("web answers empty, api fails")
            << runnerList({}) << fails << QStringList { "acme/api#21" } << QStringList { "acme/api" };
        QTest::newRow("web answers, api answers empty")
            << runnerList({ "12:web-2:offline" }) << runnerList({}) << QStringList { "acme/web#12 offline" }
            << QStringList();
        // Errors follow the configured slug order, web before api, while runners are still listed
        // api first.
        QTest::newRow("both fail") << fails << fails
                                   << QStringList { "acme/api#21", "acme/web#11", "acme/web#12" }
                                   << QStringList { "acme/web", "acme/api" };
    }

    void eachRepositoryKeepsOrReplacesItsOwnRunners()
    {
        QFETCH(QByteArray, web);
        QFETCH(QByteArray, api);
        QFETCH(QStringList, runners);
        QFETCH(QStringList, failedSlugs);
        GhStub gh;
        // The first scan sees these lists; each row's answers replace them before the second scan.
        gh.reply(runnersKey("acme/web"), runnerList({ "11:web-1", "12:web-2" }));
        gh.reply(runnersKey("acme/api"), runnerList({ "21:api-1" }));
        Fixture f;
        f.slugs = QStringList { "acme/web", "acme/api" };
        auto monitor = f.make(true, 1000, stubScan(gh));
        waitForIdle(*monitor);
        QCOMPARE(describe(monitor->runners()), QStringList({ "acme/api#21", "acme/web#11", "acme/web#12" }));
        QVERIFY(monitor->errors().isEmpty());

        const auto answer = [&gh](const QString &slug, const QByteArray &list) {
            if (list.isNull())
                gh.fail(runnersKey(slug),
                        "gh: HTTP 502: Bad Gateway (https://api.github.com/repos/" + slug.toUtf8()
                            + "/actions/runners)");
            else
                gh.reply(runnersKey(slug), list);
        };
        answer(QStringLiteral("acme/web"), web);
        answer(QStringLiteral("acme/api"), api);
        monitor->refreshNow(true);
        waitForIdle(*monitor);

        QCOMPARE(describe(monitor->runners()), runners);
        // Each failed repository is named in the errors; its runners are the ones it had.
        QCOMPARE(monitor->errors().size(), failedSlugs.size());
        for (int i = 0; i < failedSlugs.size(); ++i)
            QCOMPARE(monitor->errors().at(i),
                     QLatin1String("gh api failed for ") + failedSlugs.at(i)
                         + QLatin1String(": gh: HTTP 502: Bad Gateway (https://api.github.com/repos/")
                         + failedSlugs.at(i) + QLatin1String("/actions/runners)"));
        // Both repositories count as scanned, whether or not they answered.
        QCOMPARE(monitor->scannedRepoCount(), 2);
        // The cache holds the same picture.
        const std::optional<GitHubRunnerScanResult> cached = f.cache.load();
        QVERIFY(cached);
        QCOMPARE(describe(cached->runners()), runners);
        QCOMPARE(cached->errors(), monitor->errors());
    }

    // A runner kept because its repository did not answer is last known: it keeps the time of
    // the last scan that listed it, however many scans fail after it, counts as neither online
    // nor busy, and is current again once its repository answers. The cache keeps the mark.
    void keptRunnersAreLastKnownSinceTheirLastListing()
    {
        Fixture f;
        const QStringList web { QStringLiteral("acme/web") };
        f.scan->answer(GitHubRunnerScanResult(at(1), { runner(1, "a", true) }, {}));
        auto monitor = f.make(false);
        const auto scanAnswering = [&](const GitHubRunnerScanResult &result) {
            f.scan->answer(result);
            monitor->refreshNow(true);
            waitForIdle(*monitor);
        };
        scanAnswering(GitHubRunnerScanResult(at(1), { runner(1, "a", true) }, {}));
        QVERIFY(!monitor->runners().constFirst().isLastKnown());
        QVERIFY(monitor->runners().constFirst().isBusyNow());

        // However many scans fail, the kept runner keeps at(1) and its stored online and busy
        // flags, yet none of the Now checks holds.
        for (int failed : { 2, 3 }) {
            scanAnswering(GitHubRunnerScanResult(at(failed), {},
                                                 { QStringLiteral("gh api failed for acme/web: x") }, web));
            QCOMPARE(monitor->runners().size(), 1);
            const GitHubRunnerStatus kept = monitor->runners().constFirst();
            QCOMPARE(kept.lastSeenAt(), std::optional<QDateTime>(at(1)));
            QVERIFY(kept.online() && kept.busy());
            QVERIFY(!kept.isOnlineNow() && !kept.isBusyNow() && !kept.isOfflineNow());
            const std::optional<GitHubRunnerScanResult> cached = f.cache.load();
            QVERIFY(cached);
            QCOMPARE(cached->runners(), monitor->runners());
        }

        // Once acme/web answers again, the runner is current and its new flags apply.
        scanAnswering(GitHubRunnerScanResult(at(4), { runner(1, "a") }, {}));
        QVERIFY(!monitor->runners().constFirst().isLastKnown());
        QVERIFY(monitor->runners().constFirst().isOnlineNow());
    }

    void forcedRequestsDuringScanLeaveOneFollowUp()
    {
        Fixture f;
        f.scan->gated = true;
        f.scan->answer(GitHubRunnerScanResult(at(1), { runner(1, "a") }, {}));
        auto monitor = f.make(false);
        // Unforced, this starts a scan because none is running.
        monitor->refreshNow(false);
        QTRY_COMPARE(f.scan->calls.load(), 1);
        monitor->refreshNow(false); // dropped
        // Forced requests made during a scan leave one follow-up, not two.
        monitor->refreshNow(true);
        monitor->refreshNow(true);
        // Nothing new starts while the first scan is held.
        QCOMPARE(f.scan->calls.load(), 1);

        // Enough permits for both the held scan and its follow-up.
        f.scan->gate.release(10);
        QTRY_COMPARE(f.scan->calls.load(), 2);
        waitForIdle(*monitor);
        // A short wait with no third call shows the two forced requests produced only one
        // follow-up.
        QTest::qWait(20);
        QCOMPARE(f.scan->calls.load(), 2);
        QVERIFY(!monitor->isRefreshing());
    }

    void monitoringOffClearsEverything()
    {
        Fixture f;
        f.configuration.runnerRefreshIntervalSeconds = 30;
        f.scan->answer(GitHubRunnerScanResult(at(1), { runner(1, "a") }, { "partial" }));
        auto monitor = f.make();
        // 30 s becomes 30,000 ms at the default 1,000 ms per second.
        QCOMPARE(monitor->refreshTimerInterval(), std::optional<int>(30'000));
        waitForIdle(*monitor);
        QVERIFY(f.cacheExists());

        f.configuration.showRunnerMonitoring = false;
        f.now = at(900);
        const int calls = f.scan->calls;
        // Restarting with monitoring off stops the timer and empties the picture. It also stamps
        // the clock's time, removes the file and runs no scan.
        monitor->restartMonitoring();
        QVERIFY(!monitor->refreshTimerInterval());
        QVERIFY(monitor->runners().isEmpty());
        QVERIFY(monitor->errors().isEmpty());
        QCOMPARE(monitor->lastRefresh(), std::optional<QDateTime>(at(900)));
        QVERIFY(!monitor->isRefreshing());
        QVERIFY(!f.cacheExists());
        QCOMPARE(f.scan->calls.load(), calls);
    }

    void switchedOffDuringScanDropsFollowUp()
    {
        Fixture f;
        f.scan->gated = true;
        f.scan->answer(GitHubRunnerScanResult(at(1), { runner(1, "a") }, {}));
        auto monitor = f.make();
        // Forced while the start-up scan is held, so it queues a follow-up.
        monitor->refreshNow(true); // queued
        f.configuration.showRunnerMonitoring = false;
        // With monitoring now off, this request clears the picture at once instead of waiting for
        // the scan.
        monitor->refreshNow(false);
        QVERIFY(monitor->runners().isEmpty());
        // The running scan still publishes, but owes no follow-up.
        f.scan->gate.release(10);
        waitForIdle(*monitor);
        QCOMPARE(monitor->runners(), QList<GitHubRunnerStatus>({ runner(1, "a") }));
        QTest::qWait(20);
        // Only the start-up scan ran, because switching off dropped the queued follow-up.
        QCOMPARE(f.scan->calls.load(), 1);
    }

    void intervalDecidesTheTimer()
    {
        Fixture f;
        f.configuration.runnerRefreshIntervalSeconds = 0;
        f.scan->answer(GitHubRunnerScanResult(at(1), { runner(1, "a") }, {}));
        // One millisecond per second, so an interval of 5 s becomes a 5 ms timer.
        auto monitor = f.make(true, 1);
        QVERIFY(!monitor->refreshTimerInterval());
        waitForIdle(*monitor);
        QTest::qWait(30);
        // With interval zero, only the start-up scan runs.
        QCOMPARE(f.scan->calls.load(), 1);

        // A negative interval also gives no timer.
        f.configuration.runnerRefreshIntervalSeconds = -5;
        monitor->startPeriodicRefresh();
        QVERIFY(!monitor->refreshTimerInterval());

        // Scaled down so that a few seconds pass in milliseconds.
        f.configuration.runnerRefreshIntervalSeconds = 5;
        monitor->startPeriodicRefresh();
        QCOMPARE(monitor->refreshTimerInterval(), std::optional<int>(5));
        // The start-up scan plus at least two timer ticks.
        QTRY_VERIFY(f.scan->calls.load() >= 3);

        // A huge stored interval does not overflow the timer.
        f.configuration.runnerRefreshIntervalSeconds = std::numeric_limits<qint64>::max();
        monitor->startPeriodicRefresh();
        QVERIFY(monitor->refreshTimerInterval().value() > 0);
        monitor.reset();
    }

    void runnerPollingStaysInsideTheApiBudget()
    {
        GhStub gh;
        AppConfiguration configuration;
        configuration.runnerRefreshIntervalSeconds = 10;
        for (int i = 0; i < 30; ++i) {
            // Zero-padded to two digits, acme/r00 to acme/r29; r00 is the first repository each
            // scan asks.
            const QString slug = QStringLiteral("acme/r%1").arg(i, 2, 10, QLatin1Char('0'));
            configuration.runnerRepoSlugs.append(slug);
            gh.reply(runnersKey(slug), runnerList({}));
        }
        auto now = std::make_shared<QDateTime>(at(0));
        // The budget reads the shared clock, so the test moves its time through now.
        auto budget = std::make_shared<RunnerApiBudget>([now] { return *now; });
        RunnerMonitor::Dependencies dependencies;
        dependencies.autoStart = false;
        dependencies.apiBudget = budget;
        dependencies.scanHandler = RunnerMonitor::budgetedScanHandler(budget, GhRunnerReplies::tools(gh));
        // No cache is used, so nothing from disk feeds the picture.
        dependencies.cacheLoader = nullptr;
        dependencies.cacheSaver = nullptr;
        dependencies.cacheClearer = nullptr;
        RunnerMonitor monitor([&configuration] { return configuration; }, dependencies);

        // The configured interval until the first scan tells what a tick costs.
        monitor.restartMonitoring();
        QCOMPARE(monitor.refreshTimerInterval(), std::optional<int>(10000));
        QVERIFY(!monitor.isRefreshIntervalStretched());
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRefreshing(), 30000);
        // One runners call per repository.
        QCOMPARE(gh.runCount(), 30);
        // 30 calls a tick within 1,000 an hour: one tick per 108 s.
        QCOMPARE(monitor.effectiveRefreshIntervalSeconds(), std::optional<qint64>(108));
        // At 1,000 ms per second, 108 s gives a 108,000 ms timer, which replaces the configured 10
        // s.
        QCOMPARE(monitor.refreshTimerInterval(), std::optional<int>(108000));
        QVERIFY(monitor.isRefreshIntervalStretched());
        QVERIFY(monitor.errors().isEmpty());

        // A rate limit stops the scan and pauses runner calls until the quota's reset.
        const QDateTime reset = at(1800);
        // Only the first call of the next scan fails, with a rate-limit message.
        gh.failOnce(runnersKey(QStringLiteral("acme/r00")),
                    "gh: API rate limit exceeded for user ID 1. (HTTP 403)");
        gh.reply(QStringLiteral("rate_limit"),
                 QStringLiteral("{\"resources\":{\"core\":{\"limit\":5000,\"remaining\":0,\"reset\":%1}}}")
                     .arg(reset.toSecsSinceEpoch())
                     .toUtf8());
        monitor.refreshNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRefreshing(), 30000);
        // Call 31 is acme/r00's failing call, and call 32 asks for the rate limit; no further
        // repository is tried.
        QCOMPARE(gh.runCount(), 32);
        QCOMPARE(gh.arguments(32), QStringList({ "api", "rate_limit" }));
        QCOMPARE(monitor.errors(), QStringList { RunnerApiBudget::pauseMessage(reset) });
        // The pause lasts until the reset time given in the rate_limit reply.
        QCOMPARE(budget->pausedUntil(), std::optional<QDateTime>(reset));

        *now = reset.addSecs(-1);
        // One second before the reset, a forced refresh makes no gh call and keeps the pause
        // message.
        monitor.refreshNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRefreshing(), 30000);
        QCOMPARE(gh.runCount(), 32);
        QCOMPARE(monitor.errors(), QStringList { RunnerApiBudget::pauseMessage(reset) });

        *now = reset;
        // At the reset the pause ends and all 30 repositories are asked again: 32 + 30 = 62.
        monitor.refreshNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRefreshing(), 30000);
        QCOMPARE(gh.runCount(), 62);
        QVERIFY(monitor.errors().isEmpty());
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerMonitor)

#include "tst_runnermonitor.moc"
