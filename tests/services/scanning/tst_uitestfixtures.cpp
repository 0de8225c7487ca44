/*
 * Tests that fixture mode provides three fixed repository snapshots and a fixed configuration, and
 * that a scanner built from them never runs git or touches the user's config.json. The first test
 * pins each fixture field in fixture order. The second checks the scanner's state before any scan,
 * and that launch-mode resolution causes no write-back. The data-driven test runs a launch-mode
 * write-back, a save and a manual refresh, then compares the results with the fixtures. It also
 * reads the scan log through ScanLogProbe and compares the config.json bytes with the ones saved
 * before.
 */
#include "common/GitModelDescriptions.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "services/core/GitCommand.h"
#include "services/scanning/LaunchMode.h"
#include "services/scanning/RepositoryScanner.h"
#include "services/scanning/UITestFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives an empty array when the file can't be opened, so callers that need real content must check
// for emptiness, as the save step does.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A git run that cannot start leaves a log line with this prefix, so one such line is enough to
// prove git was invoked.
bool anyGitRun(const QStringList &messages)
{
    return std::any_of(messages.cbegin(), messages.cend(),
                       [](const QString &line) { return line.startsWith(QLatin1String("EXCEPTION git")); });
}

} // namespace

class TestUITestFixtures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In both the clean and the dirty fixture, the star from describe() sits on the branch that
    // currentBranch() returns.
    void repositoriesHoldTheFixtureValues()
    {
        const QList<GitRepository> repos = UITestFixtureData::repositories();
        QCOMPARE(names(repos), (QStringList { "repo-clean", "repo-dirty", "alpha-service" }));

        const GitRepository &clean = repos.at(0);
        QCOMPARE(clean.path(), QStringLiteral("/fixtures/repo-clean"));
        QCOMPARE(clean.currentBranch(), std::optional<QString>(QStringLiteral("main")));
        QCOMPARE(describe(clean.branches()), QStringList { "*main" });
        QCOMPARE(clean.remoteBranches(), QStringList { "origin/main" });
        QVERIFY(clean.worktrees().isEmpty());
        QCOMPARE(clean.tags(), QStringList { "v1.0.0" });
        QVERIFY(clean.uncommittedChanges().isEmpty());
        QCOMPARE(clean.stashCount(), 0);
        QVERIFY(clean.stashes().isEmpty());

        const GitRepository &dirty = repos.at(1);
        QCOMPARE(dirty.path(), QStringLiteral("/fixtures/repo-dirty"));
        QCOMPARE(dirty.currentBranch(), std::optional<QString>(QStringLiteral("feature/ui-harness")));
        QCOMPARE(describe(dirty.branches()), (QStringList { "main", "*feature/ui-harness" }));
        QCOMPARE(dirty.remoteBranches(),
                 (QStringList { "origin/HEAD", "origin/main", "origin/feature/ui-harness" }));
        QCOMPARE(dirty.tags(), QStringList { "v0.9.0" });
        QCOMPARE(describe(dirty.uncommittedChanges()), QStringList { "M|README.md" });
        QCOMPARE(dirty.stashCount(), 1);
        QCOMPARE(describe(dirty.stashes()), QStringList { "stash@{0}|On feature/ui-harness: fixture stash" });
        // repo-dirty holds two worktrees: one at the repository's own path with no changes, and
        // one at a sibling path with a modified file. The later scan must return this list
        // unchanged.
        QCOMPARE(
            dirty.worktrees(),
            (QList<GitWorktree> {
                GitWorktree(QStringLiteral("/fixtures/repo-dirty"), QStringLiteral("main"),
                            QStringLiteral("abc1111"), false, false, true, {}),
                GitWorktree(QStringLiteral("/fixtures/repo-dirty-wt"), QStringLiteral("feature/ui-harness"),
                            QStringLiteral("def2222"), false, false, false,
                            { FileChange(QStringLiteral("M"), QStringLiteral("Sources/App.swift")) }) }));

        const GitRepository &alpha = repos.at(2);
        QCOMPARE(alpha.path(), QStringLiteral("/fixtures/alpha-service"));
        QCOMPARE(alpha.currentBranch(), std::optional<QString>(QStringLiteral("main")));
        QCOMPARE(describe(alpha.branches()), QStringList { "*main" });
        QCOMPARE(alpha.remoteBranches(), (QStringList { "origin/main", "upstream/release/2026.03" }));
        QVERIFY(alpha.worktrees().isEmpty());
        QCOMPARE(alpha.tags(), QStringList { "v2.3.4" });
        QVERIFY(alpha.uncommittedChanges().isEmpty());
        QCOMPARE(alpha.stashCount(), 0);

        // Fields fed by remote services, dependency checks or sync stay at their empty or unknown
        // defaults in every fixture. This is why a scan needs no network or git to reproduce them.
        for (const GitRepository &repo : repos) {
            QVERIFY(!repo.isDetachedHead());
            QVERIFY(repo.gitHubOwnerRepos().isEmpty());
            QCOMPARE(repo.syncStatus(), GitSyncStatus::unknown());
            QVERIFY(!repo.gitConfigurationIssue());
            QCOMPARE(repo.dependencySummary().status(), DependencySummary::notApplicable().status());
            QVERIFY(!repo.dependencySummary().checkedAt());
            QVERIFY(repo.dependencySummary().ecosystems().isEmpty());
            QVERIFY(repo.issues().isEmpty());
            QVERIFY(repo.pullRequests().isEmpty());
        }
        // Cleanliness follows the uncommitted-change lists above: only repo-dirty has one.
        QVERIFY(clean.isClean());
        QVERIFY(!dirty.isClean());
        QVERIFY(alpha.isClean());
    }

    // Listed before any scan, in fixture order, with nothing started.
    void scannerPublishesTheFixturesWithoutStartingWork()
    {
        auto scanner = UITestFixtureData::makeScanner();
        QCOMPARE(names(scanner->repositories()),
                 (QStringList { "repo-clean", "repo-dirty", "alpha-service" }));
        // The count of 1 matches the single fixture that is not clean.
        QCOMPARE(scanner->dirtyRepoCount(), 1);
        // Lets any queued start-up work run before the checks, so a scan or timer started after
        // construction would be caught.
        QCoreApplication::processEvents();
        QVERIFY(!scanner->isScanning());
        QVERIFY(!scanner->lastScan());
        QVERIFY(!scanner->hasScanTimer());
        QVERIFY(!scanner->hasIssueRefreshTimer());
        QVERIFY(!scanner->hasBridgeClient());
        QVERIFY(!scanner->dependencyScanInProgress());
        QVERIFY(!scanner->issueScanInProgress());

        const AppConfiguration &c = scanner->configuration();
        QCOMPARE(c.repoPaths,
                 (QStringList { "/fixtures/repo-clean", "/fixtures/repo-dirty", "/fixtures/alpha-service" }));
        QCOMPARE(c.scanDirectories, QStringList { "~/projects" });
        QVERIFY(c.discoveryIgnorePaths.isEmpty());
        QCOMPARE(c.scanIntervalMinutes, 30);
        QVERIFY(c.showRemoteBranches && c.showTags && c.showDirtyCountInMenuBar && c.showIssues);
        QVERIFY(c.keepAwakeOnLaunch);
        QVERIFY(!c.gitHubBridgeMonitoringEnabled);
        QVERIFY(c.showRunnerMonitoring);
        QVERIFY(c.runnerRepoSlugs.isEmpty());
        QCOMPARE(c.runnerNamePrefix, QString());
        QCOMPARE(c.runnerRefreshIntervalSeconds, 10);
        QCOMPARE(c.appMode, AppConfiguration::AppMode::Regular);
        // QCOMPARE on doubles compares fuzzily, so these opacities need not match bit for bit.
        QCOMPARE(c.appBackdropOpacity, 0.78);
        QCOMPARE(c.popoverBackdropOpacity, 0.55);

        // Fixture mode resolves to the regular window, which the fixtures already hold: no
        // write-back at start.
        const AppConfiguration::AppMode mode = LaunchMode::resolveLaunchMode(
            c.appMode, { QStringLiteral("quorvane"), QStringLiteral("--app-mode=menubar") }, true);
        // Even with a menubar argument on the command line, fixture mode (the true flag) resolves
        // to Regular.
        QCOMPARE(mode, AppConfiguration::AppMode::Regular);
        // A false result means nothing was changed, because the configuration already holds
        // Regular.
        QVERIFY(!LaunchMode::writeBack(*scanner, mode));
    }

    // Runs the test once with no config file and once with a user file whose bytes must survive
    // unchanged.
    void scansAndSavesLeaveTheUsersFilesAlone_data()
    {
        QTest::addColumn<bool>("userConfigExists");
        QTest::newRow("no config.json") << false;
        QTest::newRow("existing config.json") << true;
    }

    // "Scan Now", a launch-mode write-back and explicit saves: the same three snapshots come
    // back (now in name order), no git runs, and config.json is neither created nor changed.
    void scansAndSavesLeaveTheUsersFilesAlone()
    {
        QFETCH(bool, userConfigExists);

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // Each row gets its own log inside the scratch directory, so messages from an earlier row
        // or test can't count.
        const QString log = ScanLogProbe::useFreshLog(scratch.path());
        // Any git run now fails to start and leaves an EXCEPTION line.
        GitCommand::setExecutableForTesting(scratch.filePath(QStringLiteral("no-such-git")));

        const QString configPath = AppConfiguration::configFilePath();
        // Removing the file first makes the no-config row start without one, whatever earlier runs
        // left behind.
        QFile::remove(configPath);
        QByteArray userConfig;
        if (userConfigExists) {
            AppConfiguration mine;
            mine.repoPaths = { QStringLiteral("/home/someone/project") };
            mine.appMode = AppConfiguration::AppMode::MenuBarOnly;
            // The saved bytes are kept so that the end of the test can compare the file byte for
            // byte.
            QVERIFY(mine.save());
            userConfig = readFile(configPath);
            QVERIFY(!userConfig.isEmpty());
        }

        auto scanner = UITestFixtureData::makeScanner();
        // The write-back does change the in-memory mode, so a write to disk, if one happened,
        // would produce different bytes.
        QVERIFY(LaunchMode::writeBack(*scanner, AppConfiguration::AppMode::MenuBarOnly));
        QCOMPARE(scanner->configuration().appMode, AppConfiguration::AppMode::MenuBarOnly);
        scanner->saveConfiguration();

        scanner->requestRefresh({ RepositoryRefreshTrigger::Manual, true, true, true, true });
        // The scan is already marked running when requestRefresh returns. The QTRY checks then
        // process events until the scan and both follow-up scans finish, or until the default
        // timeout.
        QVERIFY(scanner->isScanning());
        QTRY_VERIFY(!scanner->isScanning());
        QTRY_VERIFY(!scanner->dependencyScanInProgress());
        QTRY_VERIFY(!scanner->issueScanInProgress());
        QVERIFY(scanner->lastScan());

        const QList<GitRepository> fixtures = UITestFixtureData::repositories();
        // After a scan the list is in name order rather than fixture order, so each result is
        // matched to its fixture by path below.
        QCOMPARE(names(scanner->repositories()),
                 (QStringList { "alpha-service", "repo-clean", "repo-dirty" }));
        for (const GitRepository &repo : scanner->repositories()) {
            const auto fixture
                = std::find_if(fixtures.cbegin(), fixtures.cend(),
                               [&](const GitRepository &f) { return f.path() == repo.path(); });
            QVERIFY(fixture != fixtures.cend());
            QCOMPARE(repo.summaryParts(), fixture->summaryParts());
            QCOMPARE(repo.worktrees(), fixture->worktrees());
            QCOMPARE(repo.isClean(), fixture->isClean());
            QVERIFY(repo.issues().isEmpty());
            QVERIFY(repo.pullRequests().isEmpty());
            QCOMPARE(repo.dependencySummary().status(), DependencySummary::notApplicable().status());
        }
        QCOMPARE(scanner->dirtyRepoCount(), 1);

        // No EXCEPTION line means the scan, write-back and save never invoked git.
        QVERIFY(!anyGitRun(ScanLogProbe::messages(log)));
        // Existence must equal the row flag: the first row must not create the file and the second
        // must not delete it.
        QCOMPARE(QFileInfo::exists(configPath), userConfigExists);
        if (userConfigExists)
            QCOMPARE(readFile(configPath), userConfig);

        // The probe does see a git run.
        GitCommand::runInRepository(scratch.path(), { QStringLiteral("status") }, 15.0, true);
        // This positive check shows the probe really sees a failed git run, so the negative check
        // above is not passing vacuously.
        QVERIFY(anyGitRun(ScanLogProbe::messages(log)));
        GitCommand::setExecutableForTesting(QString());
        // Removes this row's config so it can't leak into the next row or into other tests.
        QFile::remove(configPath);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestUITestFixtures)
#include "tst_uitestfixtures.moc"
