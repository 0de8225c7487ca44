/*
 * Builds fake repositories in memory, derives a fixture configuration from them, and sets up a
 * RepositoryScanner whose scan and issue handlers answer from those fixtures instead of running
 * git. makeScanner() calls repositories() once. The configured paths, the lookup table the scan
 * handler closes over and the published list therefore all come from the same snapshots.
 */
#include "services/scanning/UITestFixtures.h"

#include "services/scanning/RepositoryScanner.h"

#include <QHash>

namespace UITestFixtureData {

namespace {

// Passed unchanged as the scanner's two interval arguments, after the two handlers.
constexpr double kFileSystemRefreshMinimumInterval = 5.0;
constexpr double kIssueRefreshInterval = 3600.0;

// Each fixture's path is "/fixtures/" plus its name, and makeScanner() uses that path as the
// lookup key. The tag list holds only the given tag, sync status is unknown and dependencies are
// not applicable.
GitRepository makeRepository(const QString &name, const QString &currentBranch, QList<GitBranch> branches,
                             QStringList remoteBranches, QList<GitWorktree> worktrees, const QString &tag,
                             QList<FileChange> changes, QList<GitStash> stashes)
{
    // Read before the call because the same argument list moves `stashes`, and C++ leaves argument
    // evaluation order unspecified. Reading it inline could count an already moved-from list.
    const int stashCount = int(stashes.size());
    return GitRepository(QStringLiteral("/fixtures/") + name, name, currentBranch, false, std::move(branches),
                         std::move(remoteBranches), {}, std::move(worktrees), { tag }, std::move(changes),
                         stashCount, std::move(stashes), GitSyncStatus::unknown(), std::nullopt,
                         DependencySummary::notApplicable(), {}, {});
}

GitWorktree makeWorktree(const QString &path, const QString &branch, const QString &commitHash,
                         QList<FileChange> changes)
{
    // Whether a worktree is main depends on the branch name alone, "main" or "master", not on its
    // path.
    const bool isMain = branch == QLatin1String("main") || branch == QLatin1String("master");
    return GitWorktree(path, branch, commitHash, false, false, isMain, std::move(changes));
}

} // namespace

// This order is the published order, because makeScanner() passes the list straight to
// setRepositories(). In repo-dirty, the first worktree sits at the repository's own path on main
// and the second is a linked one on the feature branch with its own change.
QList<GitRepository> repositories()
{
    const QString main = QStringLiteral("main");
    const QString feature = QStringLiteral("feature/ui-harness");
    return {
        makeRepository(QStringLiteral("repo-clean"), main, { GitBranch(main, true) },
                       { QStringLiteral("origin/main") }, {}, QStringLiteral("v1.0.0"), {}, {}),
        makeRepository(
            QStringLiteral("repo-dirty"), feature, { GitBranch(main, false), GitBranch(feature, true) },
            { QStringLiteral("origin/HEAD"), QStringLiteral("origin/main"),
              QStringLiteral("origin/feature/ui-harness") },
            { makeWorktree(QStringLiteral("/fixtures/repo-dirty"), main, QStringLiteral("abc1111"), {}),
              makeWorktree(QStringLiteral("/fixtures/repo-dirty-wt"), feature, QStringLiteral("def2222"),
                           { FileChange(QStringLiteral("M"), QStringLiteral("Sources/App.swift")) }) },
            QStringLiteral("v0.9.0"), { FileChange(QStringLiteral("M"), QStringLiteral("README.md")) },
            { GitStash(QStringLiteral("stash@{0}"),
                       QStringLiteral("On feature/ui-harness: fixture stash")) }),
        makeRepository(QStringLiteral("alpha-service"), main, { GitBranch(main, true) },
                       { QStringLiteral("origin/main"), QStringLiteral("upstream/release/2026.03") }, {},
                       QStringLiteral("v2.3.4"), {}, {}),
    };
}

// repoPaths follows the order of `repositories`; every other setting is a fixed value independent
// of the input.
AppConfiguration configuration(const QList<GitRepository> &repositories)
{
    AppConfiguration configuration;
    for (const GitRepository &repo : repositories)
        configuration.repoPaths.append(repo.path());
    configuration.scanDirectories = { QStringLiteral("~/projects") };
    configuration.discoveryIgnorePaths = {};
    configuration.scanIntervalMinutes = 30;
    configuration.showRemoteBranches = true;
    configuration.showTags = true;
    configuration.showDirtyCountInMenuBar = true;
    configuration.showIssues = true;
    configuration.keepAwakeOnLaunch = true;
    configuration.gitHubBridgeMonitoringEnabled = false;
    configuration.showRunnerMonitoring = true;
    configuration.runnerRepoSlugs = {};
    configuration.runnerNamePrefix = QString();
    configuration.runnerRefreshIntervalSeconds = 10;
    configuration.appMode = AppConfiguration::AppMode::Regular;
    configuration.appBackdropOpacity = 0.78;
    configuration.popoverBackdropOpacity = 0.55;
    return configuration;
}

std::unique_ptr<RepositoryScanner> makeScanner()
{
    const QList<GitRepository> fixtures = repositories();
    // Keyed by path; if two fixtures shared a path, the later one would replace the earlier.
    QHash<QString, GitRepository> byPath;
    for (const GitRepository &repo : fixtures)
        byPath.insert(repo.path(), repo);

    // The scan handler captures its own copy of the table, so it outlives this function. A path
    // not in the table gives nullopt, meaning no snapshot. The issue handler answers every
    // repository and policy with a successful empty result.
    auto scanner = std::make_unique<RepositoryScanner>(
        configuration(fixtures), false,
        [byPath](const QString &path) -> std::optional<GitRepository> {
            const auto it = byPath.constFind(path);
            if (it == byPath.cend())
                return std::nullopt;
            return *it;
        },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::success({}); },
        kFileSystemRefreshMinimumInterval, kIssueRefreshInterval, RepositoryScanner::Timing {});
    // Saves from the settings or the menu must never reach the user's config.json.
    scanner->setPersistsConfiguration(false);
    // The dependency check would record the fake paths in the user's dependency cache.
    scanner->setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    // Publishes the fixtures directly, so the list shows without any scan having run.
    scanner->setRepositories(fixtures);
    return scanner;
}

} // namespace UITestFixtureData
