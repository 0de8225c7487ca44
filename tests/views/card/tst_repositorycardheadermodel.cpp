/*
 * Data-driven Qt Test suite for the free functions of RepositoryCardHeaderModel, which turn a
 * repository, the card's option flags, progress flags and action callbacks into the parts of a
 * card header. Each `_data` slot builds rows from RepositoryBuilder repositories, option flags or
 * sync and dependency states, together with the expected result. The matching slot fetches one row
 * and compares the model's output. Two anonymous-namespace helpers do the shared setup: one maps a
 * domain name onto the option flags, and the other builds action callbacks that record their names
 * into a list the test owns. No state carries over between test slots.
 */
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "views/card/RepositoryCardHeaderModel.h"
#include "views/card/RepositorySectionLayout.h"

#include <QtTest>

using namespace RepositoryCardHeaderModel;

// Registers these model types with Qt's metatype system so they can be used as QTest data columns
// and read back with QFETCH.
Q_DECLARE_METATYPE(RefreshScope)
Q_DECLARE_METATYPE(StatusColor)
Q_DECLARE_METATYPE(DependencyHealth)
Q_DECLARE_METATYPE(GitSyncStatus)
Q_DECLARE_METATYPE(DependencySummary)

namespace {

// The four domains of the main view.
RepositoryCardOptions domain(const QString &name)
{
    // Only the three domain flags are set and the other option fields keep their defaults. An
    // unrecognised name leaves all three false. For example, "combined" sets showGitDetails and
    // showDependencyDetails but not showIssuesOnly, while "issues" sets only showIssuesOnly.
    RepositoryCardOptions options;
    options.showGitDetails = name == QLatin1String("git") || name == QLatin1String("combined");
    options.showIssuesOnly = name == QLatin1String("issues");
    options.showDependencyDetails
        = name == QLatin1String("dependencies") || name == QLatin1String("combined");
    return options;
}

// The repository is taken by value, so the caller's copy is not changed. Callers that pass a
// RepositoryBuilder rely on its conversion to GitRepository.
GitRepository withOperations(GitRepository repository, const QList<GitOperation> &operations)
{
    repository.setOperationsInProgress(operations);
    return repository;
}

// Unlike domain(), this can build flag combinations that no named domain produces, such as
// issuesOnly together with git. The scope rows use it to test those mixed cases.
RepositoryCardOptions flags(bool git, bool issuesOnly, bool dependencies)
{
    RepositoryCardOptions options;
    options.showGitDetails = git;
    options.showIssuesOnly = issuesOnly;
    options.showDependencyDetails = dependencies;
    return options;
}

// Actions that record their calls by name; `present` lists the ones that exist.
RepositoryCardActions recordingActions(QStringList *calls, const QStringList &present)
{
    // Each present action appends its name to *calls, so `calls` must outlive the returned
    // actions. Names missing from `present` stay default-constructed, which lets the tests check
    // that the model skips callbacks that are not set.
    RepositoryCardActions actions;
    const auto make = [calls, &present](const QString &name) -> RepositoryCardActions::Action {
        if (!present.contains(name))
            return {};
        // The inner callback captures the pointer and the name by value. It therefore does not
        // depend on `present`, which is only used while `make` runs here.
        return [calls, name] {
            calls->append(name);
        };
    };
    actions.onRequestRefresh = make(QStringLiteral("request"));
    actions.onRefreshGit = make(QStringLiteral("git"));
    actions.onRefreshIssues = make(QStringLiteral("issues"));
    actions.onRefreshDependencies = make(QStringLiteral("dependencies"));
    actions.onSyncRepo = make(QStringLiteral("sync"));
    return actions;
}

// Lists all five action names, so recordingActions with this list sets every callback.
const QStringList allActions { QStringLiteral("request"), QStringLiteral("git"), QStringLiteral("issues"),
                               QStringLiteral("dependencies"), QStringLiteral("sync") };

} // namespace

// Qt Test runs each private slot as a test. When a slot has a `_data` companion, that companion
// runs first and the slot runs once per row it added.
class TestRepositoryCardHeaderModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scope_data();
    void scope();
    void refreshInProgress_data();
    void refreshInProgress();
    void refreshActions_data();
    void refreshActions();

    void summaryParts_data();
    void summaryParts();
    void summaryText();

    void visibleDetails_data();
    void visibleDetails();

    void syncButton_data();
    void syncButton();

    void gitBadge_data();
    void gitBadge();
    void syncBadge_data();
    void syncBadge();
    void depsBadge_data();
    void depsBadge();
    void badgesFollowTheDomain_data();
    void badgesFollowTheDomain();

    void syncStatusForDependencies_data();
    void syncStatusForDependencies();

    void headerContent();
    void failedIssueFetchIsNoGreenCheck_data();
    void failedIssueFetchIsNoGreenCheck();
    void issuesNotYetFetchedAreNoGreenCheck_data();
    void issuesNotYetFetchedAreNoGreenCheck();
    void dependencyStateSetsTheMark_data();
    void dependencyStateSetsTheMark();
    void layoutPresets();
};

// The rows fix the scope rules. A single flag maps to its own scope, and git plus dependencies
// without issuesOnly maps to All. Every other mix, including no flag at all, falls back to Git.
// For example, issuesOnly plus dependencies gives Git, so the Issues scope needs issuesOnly on its
// own.
void TestRepositoryCardHeaderModel::scope_data()
{
    QTest::addColumn<bool>("git");
    QTest::addColumn<bool>("issuesOnly");
    QTest::addColumn<bool>("dependencies");
    QTest::addColumn<RefreshScope>("scope");
    QTest::addColumn<QString>("tooltip");

    const QString all = QStringLiteral("Refresh git, issues, and dependencies for this repository");
    const QString git = QStringLiteral("Refresh git data for this repository");
    const QString issues = QStringLiteral("Reload issues and pull requests");
    const QString deps = QStringLiteral("Refresh dependencies for this repository");
    QTest::newRow("git domain") << true << false << false << RefreshScope::Git << git;
    QTest::newRow("issues domain") << false << true << false << RefreshScope::Issues << issues;
    QTest::newRow("dependencies domain") << false << false << true << RefreshScope::Dependencies << deps;
    QTest::newRow("combined domain") << true << false << true << RefreshScope::All << all;
    QTest::newRow("git and issues-only") << true << true << false << RefreshScope::Git << git;
    QTest::newRow("all three flags") << true << true << true << RefreshScope::Git << git;
    QTest::newRow("issues-only and dependencies") << false << true << true << RefreshScope::Git << git;
    QTest::newRow("no flag") << false << false << false << RefreshScope::Git << git;
}

// The tooltip is looked up from the expected scope rather than the computed one. Each row
// therefore checks the scope mapping and the text for that scope separately.
void TestRepositoryCardHeaderModel::scope()
{
    QFETCH(bool, git);
    QFETCH(bool, issuesOnly);
    QFETCH(bool, dependencies);
    QFETCH(RefreshScope, scope);
    QFETCH(QString, tooltip);
    QCOMPARE(refreshScope(flags(git, issuesOnly, dependencies)), scope);
    QCOMPARE(refreshTooltip(scope), tooltip);
}

// A single-domain scope counts only its own reload flag, while All counts any of the three. In
// "issues: git reload does not count", both the git and dependency flags are set and the result is
// still false.
void TestRepositoryCardHeaderModel::refreshInProgress_data()
{
    QTest::addColumn<RefreshScope>("scope");
    QTest::addColumn<bool>("git");
    QTest::addColumn<bool>("issues");
    QTest::addColumn<bool>("dependencies");
    QTest::addColumn<bool>("inProgress");

    QTest::newRow("git: git reload") << RefreshScope::Git << true << false << false << true;
    QTest::newRow("git: issue reload does not count") << RefreshScope::Git << false << true << false << false;
    QTest::newRow("git: dependency reload does not count")
        << RefreshScope::Git << false << false << true << false;
    QTest::newRow("issues: issue reload") << RefreshScope::Issues << false << true << false << true;
    QTest::newRow("issues: git reload does not count")
        << RefreshScope::Issues << true << false << true << false;
    QTest::newRow("dependencies: dependency reload")
        << RefreshScope::Dependencies << false << false << true << true;
    QTest::newRow("dependencies: others do not count")
        << RefreshScope::Dependencies << true << true << false << false;
    QTest::newRow("all: git") << RefreshScope::All << true << false << false << true;
    QTest::newRow("all: issues") << RefreshScope::All << false << true << false << true;
    QTest::newRow("all: dependencies") << RefreshScope::All << false << false << true << true;
    QTest::newRow("all: nothing") << RefreshScope::All << false << false << false << false;
}

// One row of progress flags per run; the header's in-progress answer depends only on the scope and
// the three reload flags.
void TestRepositoryCardHeaderModel::refreshInProgress()
{
    QFETCH(RefreshScope, scope);
    QFETCH(bool, git);
    QFETCH(bool, issues);
    QFETCH(bool, dependencies);
    QFETCH(bool, inProgress);
    RepositoryCardProgress progress;
    progress.gitReloadInProgress = git;
    progress.issueReloadInProgress = issues;
    progress.dependencyReloadInProgress = dependencies;
    // The global issue scan never shows on a card's header.
    progress.issueScanInProgress = true;
    QCOMPARE(headerRefreshInProgress(scope, progress), inProgress);
}

// Under All, the header refresh calls the git, issues and dependencies callbacks in that order and
// skips any that are missing. The "request" and "sync" callbacks are never called. hasAction is
// false only when no callback of the scope is set, as in "all, only sync and request".
void TestRepositoryCardHeaderModel::refreshActions_data()
{
    QTest::addColumn<RefreshScope>("scope");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("hasAction");
    QTest::addColumn<QStringList>("calls");

    const QStringList none;
    QTest::newRow("all, every action")
        << RefreshScope::All << allActions << true << QStringList { "git", "issues", "dependencies" };
    QTest::newRow("all, git missing") << RefreshScope::All << QStringList { "issues", "dependencies" } << true
                                      << QStringList { "issues", "dependencies" };
    QTest::newRow("all, only sync and request")
        << RefreshScope::All << QStringList { "request", "sync" } << false << none;
    QTest::newRow("git") << RefreshScope::Git << allActions << true << QStringList { "git" };
    QTest::newRow("git, absent") << RefreshScope::Git << QStringList { "issues", "dependencies" } << false
                                 << none;
    QTest::newRow("issues") << RefreshScope::Issues << allActions << true << QStringList { "issues" };
    QTest::newRow("issues, absent") << RefreshScope::Issues << QStringList { "git" } << false << none;
    QTest::newRow("dependencies") << RefreshScope::Dependencies << allActions << true
                                  << QStringList { "dependencies" };
    QTest::newRow("dependencies, absent")
        << RefreshScope::Dependencies << QStringList { "git", "issues" } << false << none;
}

// refreshFromHeader is called even in rows where hasAction is false. Those rows expect no recorded
// call, so it must tolerate empty callbacks.
void TestRepositoryCardHeaderModel::refreshActions()
{
    QFETCH(RefreshScope, scope);
    QFETCH(QStringList, present);
    QFETCH(bool, hasAction);
    QFETCH(QStringList, calls);
    QStringList recorded;
    const RepositoryCardActions actions = recordingActions(&recorded, present);
    // Checked before the call so a row can expect no action without the call counting.
    QCOMPARE(headerHasRefreshAction(scope, actions), hasAction);
    refreshFromHeader(scope, actions);
    QCOMPARE(recorded, calls);
}

// The expected lists fix the order: in-progress operation, branches, changes, stash, detached
// HEAD, issues, PRs, then the dependency phrase. Ahead, behind and diverged phrases never appear,
// but "upstream gone" does. The busy repository lists two branches, main and feature, and yields
// "1 branch".
void TestRepositoryCardHeaderModel::summaryParts_data()
{
    QTest::addColumn<GitRepository>("repository");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QStringList>("parts");

    const GitRepository busy
        = RepositoryBuilder(QStringLiteral("busy"))
              .branches({ "main", "feature" })
              .changes({ "a.txt", "b.txt" })
              .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 3))
              .stashCount(1)
              .issue(QStringLiteral("Bug"))
              .pullRequest(QStringLiteral("Fix"))
              .pullRequest(QStringLiteral("Feature"))
              .dependencies(RepositoryBuilder::dependencySummary(DependencyHealth::UpToDate));
    // Reused by the git and combined rows. Combined adds only the dependency phrase after the git
    // parts.
    const QStringList busyGit { "1 branch", "2 changes", "1 stash", "1 issue", "2 PRs" };
    QTest::newRow("git drops the upstream phrase") << busy << "git" << busyGit;
    // The issues domain drops all git parts and keeps only the issue and PR counts.
    QTest::newRow("issues counts: one issue, two PRs")
        << busy << "issues" << QStringList { "1 issue", "2 PRs" };
    QTest::newRow("dependencies") << busy << "dependencies" << QStringList { "dependencies up to date" };
    QTest::newRow("combined") << busy << "combined" << busyGit + QStringList { "dependencies up to date" };

    // Ahead by 2 with one change yields just "1 change", so the ahead phrase is dropped.
    const GitRepository ahead = RepositoryBuilder(QStringLiteral("ahead"))
                                    .sync(GitSyncStatus::ahead(QStringLiteral("origin/main"), 2))
                                    .changes({ "a.txt" });
    QTest::newRow("ahead dropped, others kept") << ahead << "git" << QStringList { "1 change" };
    const GitRepository diverged = RepositoryBuilder(QStringLiteral("diverged"))
                                       .sync(GitSyncStatus::diverged(QStringLiteral("origin/main"), 1, 2))
                                       .detached();
    QTest::newRow("diverged dropped") << diverged << "git" << QStringList { "detached HEAD" };

    // A builder with only a name counts as clean in the git domain and has no issues, PRs or
    // dependency projects.
    const GitRepository quiet = RepositoryBuilder(QStringLiteral("quiet"));
    QTest::newRow("clean git: nothing") << quiet << "git" << QStringList();
    // A merge with no progress numbers yields the bare word "merging".
    QTest::newRow("merge with nothing left to change")
        << withOperations(quiet, { GitOperation(GitOperation::Kind::Merge) }) << "git"
        << QStringList { "merging" };
    // A rebase at step 2 of 5 shows as "rebasing 2/5" ahead of the change count. The detached HEAD
    // that a stopped rebase leaves comes last.
    QTest::newRow("stopped rebase, then its detached HEAD")
        << withOperations(RepositoryBuilder(QStringLiteral("r")).detached().changes({ "a.txt" }),
                          { GitOperation(GitOperation::Kind::Rebase, 2, 5, QStringLiteral("topic")) })
        << "git" << QStringList { "rebasing 2/5", "1 change", "detached HEAD" };
    QTest::newRow("upstream gone kept")
        << RepositoryBuilder(QStringLiteral("gone"))
               .branches({ "topic" })
               .sync(GitSyncStatus::upstreamGone(QStringLiteral("origin/topic")))
               .build()
        << "git" << QStringList { "1 branch", "upstream gone" };
    // Empty lists mean the summary omits zero counts instead of writing "0 issues". A
    // not-applicable dependency state contributes nothing either.
    QTest::newRow("no issues or PRs: nothing") << quiet << "issues" << QStringList();
    QTest::newRow("not applicable dependencies: nothing") << quiet << "dependencies" << QStringList();
    const GitRepository oneIssue = RepositoryBuilder(QStringLiteral("one")).issue(QStringLiteral("Only"));
    // These rows fix singular and plural: "1 issue", "1 PR" and "2 issues".
    QTest::newRow("one issue, no PRs") << oneIssue << "issues" << QStringList { "1 issue" };
    const GitRepository oneEach = RepositoryBuilder(QStringLiteral("one-each"))
                                      .issue(QStringLiteral("Only"))
                                      .pullRequest(QStringLiteral("Fix"));
    QTest::newRow("one issue, one PR") << oneEach << "issues" << QStringList { "1 issue", "1 PR" };
    const GitRepository twoIssues
        = RepositoryBuilder(QStringLiteral("two")).issue(QStringLiteral("A")).issue(QStringLiteral("B"));
    QTest::newRow("two issues") << twoIssues << "issues" << QStringList { "2 issues" };
}

// Written as ::domain because the fetched QString named domain hides the helper function in this
// scope.
void TestRepositoryCardHeaderModel::summaryParts()
{
    QFETCH(GitRepository, repository);
    QFETCH(QString, domain);
    QFETCH(QStringList, parts);
    QCOMPARE(headerSummaryParts(repository, ::domain(domain)), parts);
}

// An empty list gives a null QString, and one part is returned unchanged. Two or more parts are
// joined with a middle dot (U+00B7) with a space on each side.
void TestRepositoryCardHeaderModel::summaryText()
{
    QCOMPARE(RepositoryCardHeaderModel::summaryText({}), QString());
    QCOMPARE(RepositoryCardHeaderModel::summaryText({ "1 branch" }), QStringLiteral("1 branch"));
    QCOMPARE(RepositoryCardHeaderModel::summaryText({ "1 branch", "2 changes" }),
             QStringLiteral("1 branch \u00B7 2 changes"));
}

// In the git domain, details are visible when there is a local branch, a linked worktree, a stash,
// a detached HEAD, or showIssues. A remote other than origin/main counts only with showRemotes,
// and tags count only with showTags. Uncommitted changes alone do not count. The issues,
// dependencies and combined domains always have details, even for an otherwise bare repository.
void TestRepositoryCardHeaderModel::visibleDetails_data()
{
    QTest::addColumn<GitRepository>("repository");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("showRemotes");
    QTest::addColumn<bool>("showTags");
    QTest::addColumn<bool>("showIssues");
    QTest::addColumn<bool>("visible");

    // Branches and worktrees are emptied here because the default builder already has a local
    // branch, as the "git, a local branch" row shows.
    const GitRepository bare = RepositoryBuilder(QStringLiteral("bare")).branches({}).worktrees({});
    QTest::newRow("git, nothing to list") << bare << "git" << true << true << false << false;
    QTest::newRow("git, only changes")
        << RepositoryBuilder(QStringLiteral("c")).branches({}).worktrees({}).changes({ "a" }).build() << "git"
        << false << false << false << false;
    QTest::newRow("git, a local branch")
        << RepositoryBuilder(QStringLiteral("b")).build() << "git" << false << false << false << true;
    QTest::newRow("git, linked worktree")
        << RepositoryBuilder(QStringLiteral("w")).branches({}).linkedWorktree(QStringLiteral("/wt/x")).build()
        << "git" << false << false << false << true;
    const GitRepository remotes = RepositoryBuilder(QStringLiteral("r"))
                                      .branches({})
                                      .worktrees({})
                                      .remoteBranches({ "origin/feature" });
    QTest::newRow("git, visible remote shown") << remotes << "git" << true << false << false << true;
    QTest::newRow("git, remote hidden") << remotes << "git" << false << false << false << false;
    const GitRepository onlyDefaultRemote
        = RepositoryBuilder(QStringLiteral("d")).branches({}).worktrees({}).remoteBranches({ "origin/main" });
    // Even with showRemotes on, a repository whose only remote branch is origin/main has no
    // visible remote details.
    QTest::newRow("git, default remote does not count")
        << onlyDefaultRemote << "git" << true << false << false << false;
    const GitRepository tagged
        = RepositoryBuilder(QStringLiteral("t")).branches({}).worktrees({}).tags({ "v1" });
    QTest::newRow("git, tags shown") << tagged << "git" << false << true << false << true;
    QTest::newRow("git, tags hidden") << tagged << "git" << false << false << false << false;
    QTest::newRow("git, stash")
        << RepositoryBuilder(QStringLiteral("s")).branches({}).worktrees({}).stashCount(1).build() << "git"
        << false << false << false << true;
    QTest::newRow("git, detached")
        << RepositoryBuilder(QStringLiteral("h")).branches({}).worktrees({}).detached().build() << "git"
        << false << false << false << true;
    QTest::newRow("git, issues shown") << bare << "git" << false << false << true << true;
    QTest::newRow("issues, always") << bare << "issues" << false << false << false << true;
    QTest::newRow("dependencies, always") << bare << "dependencies" << false << false << false << true;
    QTest::newRow("combined, falls back to dependencies")
        << bare << "combined" << false << false << false << true;
}

// Starts from the domain flags, then overrides the three per-row visibility toggles so each row
// controls exactly the five fields under test.
void TestRepositoryCardHeaderModel::visibleDetails()
{
    QFETCH(GitRepository, repository);
    QFETCH(QString, domain);
    QFETCH(bool, showRemotes);
    QFETCH(bool, showTags);
    QFETCH(bool, showIssues);
    QFETCH(bool, visible);
    RepositoryCardOptions options = ::domain(domain);
    options.showRemotes = showRemotes;
    options.showTags = showTags;
    options.showIssues = showIssues;
    QCOMPARE(hasVisibleDetails(repository, options), visible);
}

// The button shows only when a sync action exists, no refresh is running, and the repository is
// behind. It must also have no changes, an attached HEAD, no configuration issue and no operation
// in progress. Ahead or diverged states do not qualify. Stashes and extra branches do not block
// it, as the last row shows.
void TestRepositoryCardHeaderModel::syncButton_data()
{
    QTest::addColumn<GitRepository>("repository");
    QTest::addColumn<bool>("hasSyncAction");
    QTest::addColumn<bool>("refreshing");
    QTest::addColumn<bool>("shown");

    const GitSyncStatus behind = GitSyncStatus::behind(QStringLiteral("origin/main"), 2);
    // Each row copies `base` with RepositoryBuilder(base) before adding to it, so no row's changes
    // leak into another.
    const RepositoryBuilder base(QStringLiteral("s"));
    QTest::newRow("clean, attached, behind")
        << RepositoryBuilder(base).sync(behind).build() << true << false << true;
    QTest::newRow("no sync action") << RepositoryBuilder(base).sync(behind).build() << false << false
                                    << false;
    QTest::newRow("refresh running") << RepositoryBuilder(base).sync(behind).build() << true << true << false;
    QTest::newRow("ahead")
        << RepositoryBuilder(base).sync(GitSyncStatus::ahead(QStringLiteral("origin/main"), 1)).build()
        << true << false << false;
    QTest::newRow("diverged")
        << RepositoryBuilder(base).sync(GitSyncStatus::diverged(QStringLiteral("origin/main"), 1, 1)).build()
        << true << false << false;
    QTest::newRow("uncommitted changes")
        << RepositoryBuilder(base).sync(behind).changes({ "a" }).build() << true << false << false;
    QTest::newRow("detached") << RepositoryBuilder(base).sync(behind).detached().build() << true << false
                              << false;
    QTest::newRow("configuration issue")
        << RepositoryBuilder(base).sync(behind).configurationIssue().build() << true << false << false;
    // git refuses to pull in the middle of a merge.
    QTest::newRow("merge resolved to HEAD")
        << withOperations(RepositoryBuilder(base).sync(behind), { GitOperation(GitOperation::Kind::Merge) })
        << true << false << false;
    QTest::newRow("behind with a stash and extra branch")
        << RepositoryBuilder(base).sync(behind).stashCount(2).branches({ "main", "x" }).build() << true
        << false << true;
}

// Only the repository state and the two flags matter; the sync action itself is passed as a bool
// here.
void TestRepositoryCardHeaderModel::syncButton()
{
    QFETCH(GitRepository, repository);
    QFETCH(bool, hasSyncAction);
    QFETCH(bool, refreshing);
    QFETCH(bool, shown);
    QCOMPARE(showsSyncButton(repository, hasSyncAction, refreshing), shown);
}

// The rows fix the precedence of the Git badge. An in-progress operation beats a configuration
// issue, which beats detached, which beats dirty. Dirty beats Attention (stash or extra branch),
// which beats Clean. The sync state plays no part: being behind by 4 still reads Clean.
void TestRepositoryCardHeaderModel::gitBadge_data()
{
    QTest::addColumn<GitRepository>("repository");
    QTest::addColumn<QString>("value");
    QTest::addColumn<StatusColor>("color");

    const RepositoryBuilder base(QStringLiteral("g"));
    QTest::newRow("clean") << RepositoryBuilder(base).build() << "Clean" << StatusColor::Green;
    QTest::newRow("config beats dirty")
        << RepositoryBuilder(base).configurationIssue().changes({ "a" }).build() << "Config"
        << StatusColor::Orange;
    QTest::newRow("detached beats dirty")
        << RepositoryBuilder(base).detached().changes({ "a" }).build() << "Detached" << StatusColor::Red;
    QTest::newRow("dirty") << RepositoryBuilder(base).changes({ "a" }).build() << "Dirty" << StatusColor::Red;
    QTest::newRow("stash: attention")
        << RepositoryBuilder(base).stashCount(1).build() << "Attention" << StatusColor::Orange;
    QTest::newRow("extra branch: attention") << RepositoryBuilder(base).branches({ "main", "topic" }).build()
                                             << "Attention" << StatusColor::Orange;
    QTest::newRow("behind but clean")
        << RepositoryBuilder(base).sync(GitSyncStatus::behind("origin/main", 4)).build() << "Clean"
        << StatusColor::Green;
    QTest::newRow("merge resolved to HEAD")
        << withOperations(base, { GitOperation(GitOperation::Kind::Merge) }) << "Merging" << StatusColor::Red;
    QTest::newRow("bisect") << withOperations(base, { GitOperation(GitOperation::Kind::Bisect) })
                            << "Bisecting" << StatusColor::Red;
    // With a rebase at step 2 of 5, the detached and dirty state below it is hidden by "Rebasing".
    QTest::newRow("rebase beats detached and dirty")
        << withOperations(RepositoryBuilder(base).detached().changes({ "a" }),
                          { GitOperation(GitOperation::Kind::Rebase, 2, 5) })
        << "Rebasing" << StatusColor::Red;
}

// The badge title is always "Git"; only the value and colour vary with the repository.
void TestRepositoryCardHeaderModel::gitBadge()
{
    QFETCH(GitRepository, repository);
    QFETCH(QString, value);
    QFETCH(StatusColor, color);
    QCOMPARE(RepositoryCardHeaderModel::gitBadge(repository),
             (Badge { QStringLiteral("Git"), value, color }));
}

// Only ahead, behind and diverged produce a Sync badge. Ahead is orange, and behind and diverged
// are yellow. In the rows with no badge, the colour column is not checked.
void TestRepositoryCardHeaderModel::syncBadge_data()
{
    QTest::addColumn<GitSyncStatus>("status");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<StatusColor>("color");

    const QString upstream = QStringLiteral("origin/main");
    QTest::newRow("ahead") << GitSyncStatus::ahead(upstream, 2) << true << StatusColor::Orange;
    QTest::newRow("behind") << GitSyncStatus::behind(upstream, 3) << true << StatusColor::Yellow;
    QTest::newRow("diverged") << GitSyncStatus::diverged(upstream, 1, 4) << true << StatusColor::Yellow;
    QTest::newRow("up to date") << GitSyncStatus::upToDate(upstream) << false << StatusColor::Secondary;
    QTest::newRow("no upstream") << GitSyncStatus::noUpstream() << false << StatusColor::Secondary;
    QTest::newRow("unknown") << GitSyncStatus::unknown() << false << StatusColor::Secondary;
}

// When no badge is expected, the colour is not compared. When one is, its value must equal the
// status's own badgeValue(), so this test fixes the title and colour but not the text.
void TestRepositoryCardHeaderModel::syncBadge()
{
    QFETCH(GitSyncStatus, status);
    QFETCH(bool, shown);
    QFETCH(StatusColor, color);
    const std::optional<Badge> badge = RepositoryCardHeaderModel::syncBadge(status);
    QCOMPARE(badge.has_value(), shown);
    if (shown)
        QCOMPARE(*badge, (Badge { QStringLiteral("Sync"), status.badgeValue(), color }));
}

// One row per DependencyHealth value: each maps to a fixed badge text and colour, with the title
// always "Deps".
void TestRepositoryCardHeaderModel::depsBadge_data()
{
    QTest::addColumn<DependencyHealth>("status");
    QTest::addColumn<QString>("value");
    QTest::addColumn<StatusColor>("color");

    QTest::newRow("checking") << DependencyHealth::Checking << "Checking" << StatusColor::Blue;
    QTest::newRow("up to date") << DependencyHealth::UpToDate << "Up to date" << StatusColor::Green;
    QTest::newRow("sync needed") << DependencyHealth::SyncNeeded << "Sync needed" << StatusColor::Yellow;
    QTest::newRow("constraints") << DependencyHealth::Constraints << "Constraints" << StatusColor::Yellow;
    QTest::newRow("updates") << DependencyHealth::UpdatesAvailable << "Updates" << StatusColor::Orange;
    QTest::newRow("not applicable") << DependencyHealth::NotApplicable << "n/a" << StatusColor::Secondary;
    QTest::newRow("unknown") << DependencyHealth::Unknown << "Unknown" << StatusColor::Gray;
    QTest::newRow("error") << DependencyHealth::Error << "Error" << StatusColor::Red;
}

void TestRepositoryCardHeaderModel::depsBadge()
{
    QFETCH(DependencyHealth, status);
    QFETCH(QString, value);
    QFETCH(StatusColor, color);
    QCOMPARE(RepositoryCardHeaderModel::depsBadge(status), (Badge { QStringLiteral("Deps"), value, color }));
}

// Badges come in the order Git, Sync, Deps. Git appears only in domains with git details, and Deps
// only in domains with dependency details. Sync appears in any domain, including issues, whenever
// the status produces a sync badge.
void TestRepositoryCardHeaderModel::badgesFollowTheDomain_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<GitSyncStatus>("status");
    QTest::addColumn<QStringList>("titles");

    const GitSyncStatus behind = GitSyncStatus::behind(QStringLiteral("origin/main"), 1);
    const GitSyncStatus upToDate = GitSyncStatus::upToDate(QStringLiteral("origin/main"));
    QTest::newRow("git, in step") << "git" << upToDate << QStringList { "Git" };
    QTest::newRow("git, behind") << "git" << behind << QStringList { "Git", "Sync" };
    QTest::newRow("issues, behind: sync in every domain") << "issues" << behind << QStringList { "Sync" };
    QTest::newRow("issues, in step") << "issues" << upToDate << QStringList();
    QTest::newRow("dependencies") << "dependencies" << upToDate << QStringList { "Deps" };
    QTest::newRow("combined, behind") << "combined" << behind << QStringList { "Git", "Sync", "Deps" };
}

// The builder sets no dependency summary, so any Deps badge here reflects a repository with no
// dependency projects.
void TestRepositoryCardHeaderModel::badgesFollowTheDomain()
{
    QFETCH(QString, domain);
    QFETCH(GitSyncStatus, status);
    QFETCH(QStringList, titles);
    const QList<Badge> badges
        = headerBadges(RepositoryBuilder(QStringLiteral("d")).sync(status), ::domain(domain));
    QStringList shown;
    for (const Badge &badge : badges)
        shown.append(badge.title);
    QCOMPARE(shown, titles);
    // A repository without dependency projects still gets its Deps badge, as "n/a".
    for (const Badge &badge : badges) {
        if (badge.title == QLatin1String("Deps"))
            QCOMPARE(badge,
                     (Badge { QStringLiteral("Deps"), QStringLiteral("n/a"), StatusColor::Secondary }));
    }
}

// Only behind and diverged block an install until synced. Ahead, no upstream, upstream gone and
// unknown each get a label but do not block.
void TestRepositoryCardHeaderModel::syncStatusForDependencies_data()
{
    QTest::addColumn<GitSyncStatus>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("blocks");

    const QString upstream = QStringLiteral("origin/main");
    QTest::newRow("up to date") << GitSyncStatus::upToDate(upstream) << "Up to date" << false;
    QTest::newRow("ahead") << GitSyncStatus::ahead(upstream, 5) << "Ahead" << false;
    QTest::newRow("behind") << GitSyncStatus::behind(upstream, 5) << "Behind" << true;
    QTest::newRow("diverged") << GitSyncStatus::diverged(upstream, 1, 2) << "Diverged" << true;
    QTest::newRow("no upstream") << GitSyncStatus::noUpstream() << "No upstream" << false;
    QTest::newRow("upstream gone") << GitSyncStatus::upstreamGone(QStringLiteral("origin/x"))
                                   << "Upstream gone" << false;
    QTest::newRow("unknown") << GitSyncStatus::unknown() << "Sync unknown" << false;
}

// Label and blocking are checked separately, so a status can have a label and still not block.
void TestRepositoryCardHeaderModel::syncStatusForDependencies()
{
    QFETCH(GitSyncStatus, status);
    QFETCH(QString, label);
    QFETCH(bool, blocks);
    QCOMPARE(repoSyncStatusLabel(status), label);
    QCOMPARE(repoBlocksInstallUntilSynced(status), blocks);
}

// The last argument selects the chevron, with false giving chevron.right and true giving
// chevron.down. With default progress and every action present, a repository behind by 2 shows
// both the Sync and Refresh buttons and the git-scope tooltip.
void TestRepositoryCardHeaderModel::headerContent()
{
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"))
                                         .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 2));
    QStringList calls;
    const RepositoryCardActions actions = recordingActions(&calls, allActions);
    RepositoryCardOptions options = domain(QStringLiteral("git"));

    // `{}` is a default RepositoryCardProgress with no reload running, so there is no spinner.
    HeaderContent content = RepositoryCardHeaderModel::headerContent(repository, options, {}, actions, false);
    QVERIFY(content.showsChevron);
    QCOMPARE(content.chevronSymbol, QStringLiteral("chevron.right"));
    QCOMPARE(content.name, QStringLiteral("alpha"));
    QCOMPARE(content.statusIcon, repository.statusIcon());
    QCOMPARE(content.statusColor, repository.statusColor());
    QVERIFY(!content.showsSpinner);
    QVERIFY(content.showsSyncButton);
    QVERIFY(content.showsRefreshButton);
    QCOMPARE(content.refreshTooltip, QStringLiteral("Refresh git data for this repository"));

    // The spinner takes the place of both buttons.
    RepositoryCardProgress progress;
    progress.gitReloadInProgress = true;
    // A git reload under the git scope counts as in progress, which switches on the spinner and
    // hides both buttons.
    content = RepositoryCardHeaderModel::headerContent(repository, options, progress, actions, true);
    QCOMPARE(content.chevronSymbol, QStringLiteral("chevron.down"));
    QVERIFY(content.showsSpinner);
    QVERIFY(!content.showsSyncButton);
    QVERIFY(!content.showsRefreshButton);

    // Columns mode has no chevron; with no refresh action of the scope there is no Refresh
    // button, but the spinner still shows while work runs.
    options = domain(QStringLiteral("combined"));
    options.canCollapse = false;
    // These actions record into the same `calls` list. The final check then covers every
    // headerContent call in this test.
    RepositoryCardActions onlySync = recordingActions(&calls, { QStringLiteral("sync") });
    content = RepositoryCardHeaderModel::headerContent(repository, options, {}, onlySync, true);
    // canCollapse false removes the chevron. Under the combined domain's All scope, no git, issues
    // or dependencies callback is set, so there is no Refresh button, while the sync callback
    // keeps the Sync button.
    QVERIFY(!content.showsChevron);
    QVERIFY(!content.showsRefreshButton);
    QVERIFY(content.showsSyncButton);
    // Reset so that only the dependency reload is running. Under the All scope that alone brings
    // up the spinner.
    progress = {};
    progress.dependencyReloadInProgress = true;
    content = RepositoryCardHeaderModel::headerContent(repository, options, progress, onlySync, true);
    QVERIFY(content.showsSpinner);
    // No headerContent call invoked any action; building the header only reads the callbacks.
    QVERIFY(calls.isEmpty());
}

// Where issues count toward a repository's state, a failed fetch never shows as in order; a git
// state that already says something stays.
void TestRepositoryCardHeaderModel::failedIssueFetchIsNoGreenCheck_data()
{
    // Only the combined and issues domains count issues toward the mark, so only they turn the
    // failure into an orange warning triangle. The git and dependencies domains keep the green
    // check. A dirty repository keeps its red pencil either way.
    QTest::addColumn<QString>("domainName");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<StatusColor>("color");
    const QString check = QStringLiteral("checkmark.circle.fill");
    const QString triangle = QStringLiteral("exclamationmark.triangle.fill");
    QTest::newRow("combined") << "combined" << false << triangle << StatusColor::Orange;
    QTest::newRow("issues") << "issues" << false << triangle << StatusColor::Orange;
    QTest::newRow("git") << "git" << false << check << StatusColor::Green;
    QTest::newRow("dependencies") << "dependencies" << false << check << StatusColor::Green;
    QTest::newRow("combined, dirty") << "combined" << true << QStringLiteral("pencil.circle.fill")
                                     << StatusColor::Red;
}

// Lists not fetched yet are not known to be in order: where they count, the header waits.
void TestRepositoryCardHeaderModel::issuesNotYetFetchedAreNoGreenCheck_data()
{
    // Shares the failure rows. The test itself maps each expected warning triangle to the
    // not-yet-fetched icon.
    failedIssueFetchIsNoGreenCheck_data();
}

// Expected values are derived from the shared rows. A row expecting the warning triangle becomes
// clock.fill in blue, and the others stay as given. For example, "issues" becomes clock.fill and
// Blue, while "combined, dirty" stays pencil.circle.fill and Red.
void TestRepositoryCardHeaderModel::issuesNotYetFetchedAreNoGreenCheck()
{
    QFETCH(QString, domainName);
    QFETCH(bool, dirty);
    QFETCH(QString, icon);
    QFETCH(StatusColor, color);
    // Both branches are wrapped in GitRepository so the conditional operator has one type.
    GitRepository repository = dirty
        ? GitRepository(RepositoryBuilder(QStringLiteral("alpha")).changes({ QStringLiteral("a.txt") }))
        : GitRepository(RepositoryBuilder(QStringLiteral("alpha")));
    repository.setIssuesNotYetFetched(true);
    const HeaderContent content
        = RepositoryCardHeaderModel::headerContent(repository, domain(domainName), {}, {}, false);
    const bool waits = icon == QLatin1String("exclamationmark.triangle.fill");
    QCOMPARE(content.statusIcon, waits ? QStringLiteral("clock.fill") : icon);
    QCOMPARE(content.statusColor, waits ? StatusColor::Blue : color);
}

// Sets a failure on the issue list and checks the header mark, then clears it and checks the
// header again.
void TestRepositoryCardHeaderModel::failedIssueFetchIsNoGreenCheck()
{
    QFETCH(QString, domainName);
    QFETCH(bool, dirty);
    QFETCH(QString, icon);
    QFETCH(StatusColor, color);
    GitRepository repository = dirty
        ? GitRepository(RepositoryBuilder(QStringLiteral("alpha")).changes({ QStringLiteral("a.txt") }))
        : GitRepository(RepositoryBuilder(QStringLiteral("alpha")));
    // Only the issues member is set, to a List with a message and an empty second value.
    GitHubIssueFetchFailure failure;
    failure.issues = GitHubIssueFetchFailure::List { QStringLiteral("gh failed: HTTP 502"), std::nullopt };
    repository.setIssueFetchFailure(failure);
    const HeaderContent content
        = RepositoryCardHeaderModel::headerContent(repository, domain(domainName), {}, {}, false);
    QCOMPARE(content.statusIcon, icon);
    QCOMPARE(content.statusColor, color);

    // Once the fetch succeeds the header is the repository's again.
    repository.setIssueFetchFailure(std::nullopt);
    QCOMPARE(
        RepositoryCardHeaderModel::headerContent(repository, domain(domainName), {}, {}, false).statusIcon,
        repository.statusIcon());
}

// Where dependencies are shown, the green check means they are up to date: a state that needs the
// user warns as other attention states do, one not known is no check either; a git state that
// already says something stays.
void TestRepositoryCardHeaderModel::dependencyStateSetsTheMark_data()
{
    // In the dependencies and combined domains, up to date or no projects gives the green check.
    // Sync needed, updates, constraints, error, or an up-to-date state whose message asks for a
    // sync gives the orange warning. Unknown gives a grey question mark and checking gives a blue
    // clock. The git and issues domains ignore dependency state, and a dirty repository keeps its
    // red pencil.
    QTest::addColumn<QString>("domainName");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<DependencySummary>("summary");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<StatusColor>("color");
    const QString check = QStringLiteral("checkmark.circle.fill");
    const QString warning = QStringLiteral("exclamationmark.triangle.fill");
    const QString unknown = QStringLiteral("questionmark.circle.fill");
    // Wraps the builder helper with an empty update list by default, so only the updates and
    // constraints rows pass updates.
    const auto summary = [](DependencyHealth status, const QList<DependencyUpdate> &updates = {}) {
        return RepositoryBuilder::dependencySummary(status, updates);
    };
    const DependencySummary syncNeeded = summary(DependencyHealth::SyncNeeded);
    const DependencySummary updates
        = summary(DependencyHealth::UpdatesAvailable, { RepositoryBuilder::update(QStringLiteral("a")) });
    const DependencySummary constraints
        = summary(DependencyHealth::Constraints,
                  { RepositoryBuilder::update(QStringLiteral("a"), DependencyUpdateType::Constrained) });
    QTest::newRow("up to date") << "dependencies" << false << summary(DependencyHealth::UpToDate) << check
                                << StatusColor::Green;
    QTest::newRow("no projects") << "dependencies" << false << DependencySummary::notApplicable() << check
                                 << StatusColor::Green;
    QTest::newRow("sync needed") << "dependencies" << false << syncNeeded << warning << StatusColor::Orange;
    // The health here is UpToDate, and only the message text turns the mark into a warning.
    QTest::newRow("sync noted in a message")
        << "dependencies" << false
        << RepositoryBuilder::dependencySummary(DependencyHealth::UpToDate, {},
                                                QStringLiteral("Lockfile changed. Run install to sync."))
        << warning << StatusColor::Orange;
    QTest::newRow("updates") << "dependencies" << false << updates << warning << StatusColor::Orange;
    QTest::newRow("constraints") << "dependencies" << false << constraints << warning << StatusColor::Orange;
    QTest::newRow("error") << "dependencies" << false << summary(DependencyHealth::Error) << warning
                           << StatusColor::Orange;
    QTest::newRow("unknown") << "dependencies" << false << summary(DependencyHealth::Unknown) << unknown
                             << StatusColor::Gray;
    QTest::newRow("checking") << "dependencies" << false << summary(DependencyHealth::Checking)
                              << QStringLiteral("clock.fill") << StatusColor::Blue;
    QTest::newRow("combined, sync needed")
        << "combined" << false << syncNeeded << warning << StatusColor::Orange;
    QTest::newRow("git, sync needed") << "git" << false << syncNeeded << check << StatusColor::Green;
    QTest::newRow("issues, sync needed") << "issues" << false << syncNeeded << check << StatusColor::Green;
    QTest::newRow("dependencies, dirty")
        << "dependencies" << true << syncNeeded << QStringLiteral("pencil.circle.fill") << StatusColor::Red;
}

// Builds one repository per row from the dirty flag and the dependency summary, then compares the
// header's status icon and colour.
void TestRepositoryCardHeaderModel::dependencyStateSetsTheMark()
{
    QFETCH(QString, domainName);
    QFETCH(bool, dirty);
    QFETCH(DependencySummary, summary);
    QFETCH(QString, icon);
    QFETCH(StatusColor, color);
    RepositoryBuilder builder(QStringLiteral("alpha"));
    if (dirty)
        builder.changes({ QStringLiteral("a.txt") });
    // dependencies() is applied last and the result converts to GitRepository.
    const GitRepository repository = builder.dependencies(summary);
    const HeaderContent content
        = RepositoryCardHeaderModel::headerContent(repository, domain(domainName), {}, {}, false);
    QCOMPARE(content.statusIcon, icon);
    QCOMPARE(content.statusColor, color);
}

// Both presets are constexpr and compared as whole aggregates in their seven-field order.
void TestRepositoryCardHeaderModel::layoutPresets()
{
    constexpr RepositorySectionLayout list = RepositorySectionLayout::list();
    constexpr RepositorySectionLayout columns = RepositorySectionLayout::columns();
    // The values listed in aggregate order: the list preset is {20, 10, 7, 4, 22, 18, 190} and the
    // columns preset is {10, 8, 7, 2, 22, 18, 130}.
    QCOMPARE(list, (RepositorySectionLayout { 20, 10, 7, 4, 22, 18, 190 }));
    QCOMPARE(columns, (RepositorySectionLayout { 10, 8, 7, 2, 22, 18, 130 }));
    // Only the insets, the chevron slot and the metadata column differ.
    RepositorySectionLayout adjusted = list;
    adjusted.rowLeadingInset = columns.rowLeadingInset;
    adjusted.rowChevronSlotWidth = columns.rowChevronSlotWidth;
    adjusted.rowTrailingInset = columns.rowTrailingInset;
    adjusted.metadataColumnWidth = columns.metadataColumnWidth;
    QCOMPARE(adjusted, columns);
}

// The class declares Q_OBJECT inside this .cpp, so the generated .moc file is included right after
// this line.
QUORVANE_TEST_GUILESS_MAIN(TestRepositoryCardHeaderModel)
#include "tst_repositorycardheadermodel.moc"
