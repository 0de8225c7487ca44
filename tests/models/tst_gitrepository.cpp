/*
 * Tests for the derived state of a GitRepository snapshot and of its FileChange and GitWorktree
 * parts. Shape describes a snapshot by counts and flags and makeRepository turns it into a
 * repository, so each derivedState row can state the expected clean flag, icon name, colour and
 * summary parts. Fields holds a fully set baseline that each comparison row alters in one place,
 * checking that operator== sees the change and that hasSameGitState ignores only what the other
 * scans fill in. Further slots cover owner-repo normalising, placeholders, setters, file change
 * rules and home-relative worktree paths.
 */
#include "common/TestHome.h"
#include "models/GitRepository.h"

#include <QDir>
#include <QtTest>

namespace {

// Each member is a count or flag that makeRepository expands into real objects; the defaults give
// no branches, changes, stashes or linked worktrees and a default-constructed sync status.
struct Shape
{
    QStringList branches;
    int linkedWorktrees = 0;
    int changes = 0;
    bool detached = false;
    int stashCount = 0;
    bool configIssue = false;
    // Left default-constructed unless a row sets it; the "no local branch" row relies on that
    // default adding no summary part.
    GitSyncStatus sync;
    int issues = 0;
    int pullRequests = 0;
    // When set, makeRepository attaches a GitFailed read problem and leaves every other fact as it
    // is.
    bool unreadable = false;
    QList<GitOperation> operations;
    // Operations in progress in the first linked worktrees, in order.
    QList<QList<GitOperation>> worktreeOperations;
};

GitRepository makeRepository(const Shape &shape)
{
    QList<GitBranch> branches;
    // Passing branches.isEmpty() gives true to the first branch only, since the list is still
    // empty when that one is appended.
    for (const QString &name : shape.branches)
        branches.append(GitBranch(name, branches.isEmpty()));
    // The main and a bare worktree are always there and must never count.
    QList<GitWorktree> worktrees {
        GitWorktree(QStringLiteral("/r/repo"), QStringLiteral("main"), QStringLiteral("abc"), false, false,
                    true, { FileChange(QStringLiteral("M"), QStringLiteral("x")) }),
        GitWorktree(QStringLiteral("/r/bare"), std::nullopt, std::nullopt, true, false, false),
    };
    // Linked worktrees get the folders wt0, wt1 and so on, and those folder names prefix their
    // operations in the summary.
    for (int i = 0; i < shape.linkedWorktrees; ++i) {
        worktrees.append(GitWorktree(QStringLiteral("/r/wt%1").arg(i), QStringLiteral("wt%1").arg(i),
                                     QStringLiteral("def"), false, false, false));
        // QList::value returns an empty list past the end, so worktreeOperations may be shorter
        // than linkedWorktrees; a worktree without an entry has nothing in progress.
        worktrees.last().setOperationsInProgress(shape.worktreeOperations.value(i));
    }
    QList<FileChange> changes;
    for (int i = 0; i < shape.changes; ++i)
        changes.append(FileChange(QStringLiteral("M"), QStringLiteral("file%1").arg(i)));
    std::optional<GitConfigurationIssue> issue;
    if (shape.configIssue)
        issue = GitConfigurationIssue::CoreBareWorktreeMismatch;

    // The stash list stays empty: the derived values must count by stashCount.
    GitRepository repository(QStringLiteral("/r/repo"), QStringLiteral("repo"), QStringLiteral("main"),
                             shape.detached, branches, { QStringLiteral("origin/feature") }, {}, worktrees,
                             { QStringLiteral("v1") }, changes, shape.stashCount, {}, shape.sync, issue,
                             DependencySummary::notApplicable(), {}, {});
    // Operations are set after construction because the constructor takes none.
    repository.setOperationsInProgress(shape.operations);
    QList<GitHubIssue> issues;
    for (int i = 0; i < shape.issues; ++i)
        issues.append(
            GitHubIssue(i, i, QStringLiteral("t"), QStringLiteral("OPEN"), {}, {}, {}, std::nullopt, {}));
    QList<GitHubPullRequest> pullRequests;
    for (int i = 0; i < shape.pullRequests; ++i)
        pullRequests.append(GitHubPullRequest(i, i, QStringLiteral("t"), QStringLiteral("OPEN"), {}, {}, {},
                                              std::nullopt, false, {}));
    repository.setIssues(issues);
    repository.setPullRequests(pullRequests);
    if (shape.unreadable)
        repository.setReadProblem(
            RepositoryReadProblem(QStringLiteral("/r/repo"), RepositoryReadProblem::Kind::GitFailed));
    return repository;
}

// Every value a snapshot holds, each set to something, so that a row below can change one.
struct Fields
{
    QString path = QStringLiteral("/r/repo");
    QString name = QStringLiteral("repo");
    std::optional<QString> currentBranch = QStringLiteral("main");
    bool detached = false;
    QList<GitBranch> branches { GitBranch(QStringLiteral("main"), true, QStringLiteral("origin/main")) };
    QStringList remoteBranches { QStringLiteral("origin/feature") };
    QSet<QString> ownerRepos { QStringLiteral("owner/repo") };
    QList<GitWorktree> worktrees { GitWorktree(QStringLiteral("/r/repo"), QStringLiteral("main"),
                                               QStringLiteral("abc"), false, false, true) };
    QStringList tags { QStringLiteral("v1") };
    QList<FileChange> changes { FileChange(QStringLiteral("M"), QStringLiteral("a.txt")) };
    int stashCount = 1;
    QList<GitStash> stashes { GitStash(QStringLiteral("stash@{0}"), QStringLiteral("wip")) };
    GitSyncStatus sync = GitSyncStatus::ahead(QStringLiteral("origin/main"), 1);
    // This and the other optional members start empty, so the rows that set them test the change
    // from absent to present.
    std::optional<GitConfigurationIssue> configurationIssue;
    DependencySummary dependencies = DependencySummary::notApplicable();
    QList<GitHubIssue> issues { GitHubIssue(1, 1, QStringLiteral("t"), QStringLiteral("OPEN"), {}, {}, {},
                                            std::nullopt, {}) };
    QList<GitHubPullRequest> pullRequests;
    QList<GitOperation> operations;
    std::optional<GitHubIssueFetchFailure> issueFetchFailure;
    bool originMissing = false;
    std::optional<RepositoryReadProblem> readProblem;
    std::optional<QString> fetchFailure;
    bool issuesNotYetFetched = false;

    // Everything the constructor takes is passed in, then the remaining values are set through the
    // setters; a new snapshot field needs a member here and a row in
    // comparisonSeesEveryDrawnField_data to be covered.
    GitRepository build() const
    {
        GitRepository repository(path, name, currentBranch, detached, branches, remoteBranches, ownerRepos,
                                 worktrees, tags, changes, stashCount, stashes, sync, configurationIssue,
                                 dependencies, issues, pullRequests);
        repository.setOperationsInProgress(operations);
        repository.setIssueFetchFailure(issueFetchFailure);
        repository.setGitHubOriginMissing(originMissing);
        repository.setReadProblem(readProblem);
        repository.setFetchFailure(fetchFailure);
        repository.setIssuesNotYetFetched(issuesNotYetFetched);
        return repository;
    }
};

} // namespace

// Registering both types lets them serve as QTest columns and QFETCH targets.
Q_DECLARE_METATYPE(Shape)
Q_DECLARE_METATYPE(GitRepository)

class TestGitRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derivedState_data();
    void derivedState();
    void ownerReposAreLowerCasedIntoASet();
    void placeholderHasOnlyPathNameAndProblem();
    void comparisonSeesEveryDrawnField_data();
    void comparisonSeesEveryDrawnField();
    void mutableSlotsReplaceContent();
    void fileChange_data();
    void fileChange();
    void shortPath_data();
    void shortPath();
};

void TestGitRepository::derivedState_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<StatusColor>("color");
    QTest::addColumn<QStringList>("parts");

    // The up and down arrows that follow the two counts in a diverged summary part.
    const QString up = QStringLiteral("\u2191");
    const QString down = QStringLiteral("\u2193");
    const QString origin = QStringLiteral("origin/main");
    // With only these two branches the summary has no branch part, so neither counts as another
    // branch.
    const QStringList defaults { QStringLiteral("main"), QStringLiteral("master") };

    // Each row starts again from s = {} so nothing leaks from the row before, except the second
    // unreadable row, which deliberately builds on the first.
    Shape s;
    s.branches = defaults;
    s.sync = GitSyncStatus::ahead(origin, 2);
    // Being ahead alone keeps the snapshot clean but gives the orange up-arrow icon.
    QTest::newRow("clean but ahead") << s << true << "arrow.up.circle.fill" << StatusColor::Orange
                                     << QStringList { "ahead 2" };

    s = {};
    s.branches = { QStringLiteral("feature") };
    // A branch other than main or master makes the snapshot not clean and shows the orange
    // warning.
    QTest::newRow("one other branch")
        << s << false << "exclamationmark.triangle.fill" << StatusColor::Orange << QStringList { "1 branch" };

    s = {};
    s.branches = defaults;
    s.configIssue = true;
    s.changes = 1;
    // A configuration issue keeps the orange warning although a change alone gives the red pencil,
    // and its part comes first.
    QTest::newRow("config issue beats changes")
        << s << false << "exclamationmark.triangle.fill" << StatusColor::Orange
        << QStringList { "git config issue", "1 change" };

    s = {};
    s.detached = true;
    s.changes = 1;
    s.sync = GitSyncStatus::diverged(origin, 1, 2);
    // Detached HEAD gives the red octagon; the parts run change, sync, then detached HEAD last,
    // and diverged by 1 ahead and 2 behind shows both counts with their arrows.
    QTest::newRow("detached with a change")
        << s << false << "exclamationmark.octagon.fill" << StatusColor::Red
        << QStringList { "1 change", "diverged (1" + up + " 2" + down + ")", "detached HEAD" };

    s = {};
    s.branches = { QStringLiteral("main"), QStringLiteral("master"), QStringLiteral("topic") };
    s.linkedWorktrees = 2;
    s.changes = 1;
    s.stashCount = 2;
    s.issues = 1;
    s.pullRequests = 2;
    // Only topic counts as a branch; the parts follow the order branches, worktrees, changes,
    // stashes, issues, PRs.
    QTest::newRow("every count") << s << false << "pencil.circle.fill" << StatusColor::Red
                                 << QStringList { "1 branch",  "2 worktrees", "1 change",
                                                  "2 stashes", "1 issue",     "2 PRs" };

    s = {};
    s.branches = { QStringLiteral("a"), QStringLiteral("b") };
    s.linkedWorktrees = 1;
    s.changes = 3;
    s.stashCount = 1;
    s.issues = 2;
    s.pullRequests = 1;
    s.sync = GitSyncStatus::ahead(origin, 1);
    // Fixes the singular and plural wording and places the sync part between changes and stashes.
    QTest::newRow("plural and singular forms")
        << s << false << "pencil.circle.fill" << StatusColor::Red
        << QStringList { "2 branches", "1 worktree", "3 changes", "ahead 1", "1 stash", "2 issues", "1 PR" };

    s = {};
    // An empty shape, with default sync and no branches, is clean with the green checkmark and no
    // parts.
    QTest::newRow("no local branch") << s << true << "checkmark.circle.fill" << StatusColor::Green
                                     << QStringList {};

    s = {};
    s.branches = defaults;
    s.sync = GitSyncStatus::upToDate(origin);
    s.issues = 3;
    s.pullRequests = 1;
    // Issues and pull requests add parts but leave the snapshot clean and green, and being up to
    // date adds no part.
    QTest::newRow("issues do not make it dirty")
        << s << true << "checkmark.circle.fill" << StatusColor::Green << QStringList { "3 issues", "1 PR" };

    s = {};
    s.branches = { QStringLiteral("main") };
    s.sync = GitSyncStatus::behind(origin, 3);
    QTest::newRow("behind") << s << true << "arrow.down.circle.fill" << StatusColor::Yellow
                            << QStringList { "behind 3" };

    s = {};
    s.branches = { QStringLiteral("main") };
    s.sync = GitSyncStatus::diverged(origin, 3, 12);
    QTest::newRow("diverged") << s << true << "arrow.left.arrow.right.circle.fill" << StatusColor::Yellow
                              << QStringList { "diverged (3" + up + " 12" + down + ")" };

    s = {};
    s.branches = { QStringLiteral("feature") };
    s.sync = GitSyncStatus::behind(origin, 1);
    // The extra branch makes the snapshot dirty, yet icon and colour are the behind ones; in the
    // "changes beat ahead" row below, changes instead win over ahead.
    QTest::newRow("dirty and behind shows the sync state")
        << s << false << "arrow.down.circle.fill" << StatusColor::Yellow
        << QStringList { "1 branch", "behind 1" };

    s = {};
    s.branches = { QStringLiteral("main") };
    s.stashCount = 1;
    // A stash alone makes the snapshot dirty with the orange warning, counted from stashCount
    // since the stash list stays empty.
    QTest::newRow("stash only") << s << false << "exclamationmark.triangle.fill" << StatusColor::Orange
                                << QStringList { "1 stash" };

    s = {};
    s.branches = { QStringLiteral("main") };
    s.linkedWorktrees = 1;
    s.sync = GitSyncStatus::noUpstream();
    // No upstream adds no summary part; the one linked worktree alone makes the snapshot dirty.
    QTest::newRow("linked worktree only") << s << false << "exclamationmark.triangle.fill"
                                          << StatusColor::Orange << QStringList { "1 worktree" };

    s = {};
    s.detached = true;
    QTest::newRow("detached only") << s << false << "exclamationmark.octagon.fill" << StatusColor::Red
                                   << QStringList { "detached HEAD" };

    s = {};
    s.branches = { QStringLiteral("main") };
    s.changes = 2;
    s.sync = GitSyncStatus::ahead(origin, 4);
    QTest::newRow("changes beat ahead")
        << s << false << "pencil.circle.fill" << StatusColor::Red << QStringList { "2 changes", "ahead 4" };

    s = {};
    s.branches = { QStringLiteral("main") };
    s.configIssue = true;
    s.sync = GitSyncStatus::behind(origin, 2);
    QTest::newRow("config issue beats behind")
        << s << false << "exclamationmark.triangle.fill" << StatusColor::Orange
        << QStringList { "git config issue", "behind 2" };

    // The facts of a snapshot that the last scan could not read are only the last known ones.
    s = {};
    // The read problem wins the icon and colour while the parts still list what the snapshot
    // holds; the next row keeps s and adds a change and an ahead status.
    s.branches = { QStringLiteral("main") };
    s.unreadable = true;
    QTest::newRow("unreadable, last known clean")
        << s << false << "xmark.circle.fill" << StatusColor::Red << QStringList {};
    s.changes = 1;
    s.sync = GitSyncStatus::ahead(origin, 1);
    QTest::newRow("unreadable beats changes")
        << s << false << "xmark.circle.fill" << StatusColor::Red << QStringList { "1 change", "ahead 1" };
    s = {};
    s.branches = { QStringLiteral("main") };
    s.sync = GitSyncStatus::upToDate(origin);
    // An operation in progress makes the snapshot dirty and red even with nothing to commit or
    // sync.
    s.operations = { GitOperation(GitOperation::Kind::Merge) };
    QTest::newRow("merge with nothing left to change")
        << s << false << "exclamationmark.octagon.fill" << StatusColor::Red << QStringList { "merging" };

    s = {};
    s.branches = { QStringLiteral("main") };
    s.detached = true;
    s.changes = 1;
    // A rebase shows its step and total as "2/5" without the branch it names; operations are
    // listed in the order given, before the changes.
    s.operations = { GitOperation(GitOperation::Kind::Rebase, 2, 5, QStringLiteral("main")),
                     GitOperation(GitOperation::Kind::Bisect) };
    QTest::newRow("stopped rebase during a bisect")
        << s << false << "exclamationmark.octagon.fill" << StatusColor::Red
        << QStringList { "rebasing 2/5", "bisecting", "1 change", "detached HEAD" };

    // What git is in the middle of in a linked worktree is named with the worktree's folder.
    s = {};
    // Operations of the main worktree come first, then each linked worktree with something in
    // progress as its folder, a colon and its operations joined by commas; wt1 with an empty list
    // is left out, and the worktree count comes after.
    s.branches = { QStringLiteral("main") };
    s.linkedWorktrees = 3;
    s.operations = { GitOperation(GitOperation::Kind::Merge) };
    s.worktreeOperations
        = { { GitOperation(GitOperation::Kind::Rebase, 2, 5, QStringLiteral("feature")) },
            {},
            { GitOperation(GitOperation::Kind::CherryPick), GitOperation(GitOperation::Kind::Bisect) } };
    QTest::newRow("operations in linked worktrees")
        << s << false << "exclamationmark.octagon.fill" << StatusColor::Red
        << QStringList { "merging", "wt0: rebasing 2/5", "wt2: cherry-picking, bisecting", "3 worktrees" };

    s = {};
    s.branches = { QStringLiteral("main") };
    // An upstream that is gone keeps the snapshot clean but shows the orange warning and a part of
    // its own.
    s.sync = GitSyncStatus::upstreamGone(origin);
    QTest::newRow("upstream gone") << s << true << "exclamationmark.triangle.fill" << StatusColor::Orange
                                   << QStringList { "upstream gone" };
}

void TestGitRepository::derivedState()
{
    QFETCH(Shape, shape);
    QFETCH(bool, clean);
    QFETCH(QString, icon);
    QFETCH(StatusColor, color);
    QFETCH(QStringList, parts);

    // All four derived values are read from the one snapshot built for this row.
    const GitRepository repository = makeRepository(shape);
    QCOMPARE(repository.isClean(), clean);
    QCOMPARE(repository.statusIcon(), icon);
    QCOMPARE(repository.statusColor(), color);
    QCOMPARE(repository.summaryParts(), parts);
}

void TestGitRepository::ownerReposAreLowerCasedIntoASet()
{
    // The two spellings of the same owner and repo collapse into one entry after lower-casing,
    // leaving two of the three.
    const GitRepository repository(
        QStringLiteral("/r/widget"), QStringLiteral("widget"), std::nullopt, false, {}, {},
        { QStringLiteral("Acme/Widget"), QStringLiteral("acme/widget"), QStringLiteral("Other/Thing") }, {},
        {}, {}, 0, {}, GitSyncStatus::unknown(), std::nullopt, DependencySummary::notApplicable(), {}, {});
    QCOMPARE(repository.gitHubOwnerRepos(), (QSet<QString> { "acme/widget", "other/thing" }));
    // The id is the path as given.
    QCOMPARE(repository.id(), QStringLiteral("/r/widget"));
    QCOMPARE(repository.name(), QStringLiteral("widget"));
    QVERIFY(!repository.currentBranch());
}

void TestGitRepository::placeholderHasOnlyPathNameAndProblem()
{
    const RepositoryReadProblem problem(QStringLiteral("/r/gone"), RepositoryReadProblem::Kind::Missing);
    // The name is the last component of the problem's path, so "/r/gone" gives "gone".
    const GitRepository placeholder = GitRepository::placeholder(problem);
    QCOMPARE(placeholder.path(), QStringLiteral("/r/gone"));
    QCOMPARE(placeholder.name(), QStringLiteral("gone"));
    QVERIFY(placeholder.isPlaceholder());
    QCOMPARE(placeholder.readProblem(), std::optional(problem));
    QVERIFY(placeholder.branches().isEmpty());
    // A placeholder is never clean and is drawn red, whatever its empty lists would suggest.
    QVERIFY(!placeholder.isClean());
    QCOMPARE(placeholder.statusColor(), StatusColor::Red);
    // A changed problem is a changed state.
    GitRepository other = placeholder;
    other.setReadProblem(
        RepositoryReadProblem(QStringLiteral("/r/gone"), RepositoryReadProblem::Kind::NotARepository));
    QVERIFY(!other.hasSameGitState(placeholder));
    QVERIFY(other != placeholder);
    // The same problem on a snapshot with nothing read differs only by the flag: the card of a
    // placeholder offers less.
    GitRepository readNothing(placeholder.path(), placeholder.name(), std::nullopt, false, {}, {}, {}, {}, {},
                              {}, 0, {}, GitSyncStatus(), std::nullopt, DependencySummary(), {}, {});
    readNothing.setReadProblem(problem);
    // Both operator!= and hasSameGitState must tell the two apart.
    QVERIFY(readNothing != placeholder);
    QVERIFY(!readNothing.hasSameGitState(placeholder));
    // A default-constructed snapshot is no placeholder and carries no read problem.
    QVERIFY(!GitRepository().isPlaceholder());
    QVERIFY(!GitRepository().readProblem());
}

// A card on screen is redrawn when its snapshot differs: every field it draws must count, the
// read problem and the placeholder flag as much as the branches. The git state leaves out only
// what the other scans fill in.
void TestGitRepository::comparisonSeesEveryDrawnField_data()
{
    // Each row holds a snapshot that differs from the baseline in one field, and whether
    // hasSameGitState should still call the two equal.
    QTest::addColumn<GitRepository>("changed");
    QTest::addColumn<bool>("sameGitState");

    // Every row gets a fresh Fields, applies its own change and stores the built snapshot, so rows
    // share no state.
    const auto row = [](const char *name, const std::function<void(Fields &)> &change, bool sameGitState) {
        Fields fields;
        change(fields);
        QTest::newRow(name) << fields.build() << sameGitState;
    };
    row(
        "path", [](Fields &f) { f.path = QStringLiteral("/r/other"); }, false);
    row(
        "name", [](Fields &f) { f.name = QStringLiteral("other"); }, false);
    row(
        "current branch", [](Fields &f) { f.currentBranch = QStringLiteral("topic"); }, false);
    row(
        "detached HEAD", [](Fields &f) { f.detached = true; }, false);
    row(
        "branches", [](Fields &f) { f.branches.append(GitBranch(QStringLiteral("topic"), false)); }, false);
    // Only the upstream-gone flag of the single branch changes and the list keeps its length, so
    // the comparison must look inside each branch.
    row(
        "branch upstream gone", [](Fields &f) { f.branches.first().setUpstreamGone(true); }, false);
    row(
        "remote branches", [](Fields &f) { f.remoteBranches.clear(); }, false);
    row(
        "GitHub owners", [](Fields &f) { f.ownerRepos = { QStringLiteral("owner/other") }; }, false);
    row(
        "worktrees",
        [](Fields &f) {
            f.worktrees.append(GitWorktree(QStringLiteral("/r/wt"), QStringLiteral("wt"),
                                           QStringLiteral("def"), false, false, false));
        },
        false);
    row(
        "tags", [](Fields &f) { f.tags.append(QStringLiteral("v2")); }, false);
    row(
        "changes", [](Fields &f) { f.changes.append(FileChange(QStringLiteral("??"), QStringLiteral("b"))); },
        false);
    // Same path, new status: changes are compared by status as well as by path.
    row(
        "change status",
        [](Fields &f) { f.changes.first() = FileChange(QStringLiteral("D"), QStringLiteral("a.txt")); },
        false);
    // Stash count and stash list are separate fields and each must count on its own.
    row(
        "stash count", [](Fields &f) { f.stashCount = 2; }, false);
    row(
        "stashes", [](Fields &f) { f.stashes.clear(); }, false);
    row(
        "sync status", [](Fields &f) { f.sync = GitSyncStatus::behind(QStringLiteral("origin/main"), 1); },
        false);
    row(
        "configuration issue",
        [](Fields &f) { f.configurationIssue = GitConfigurationIssue::CoreBareWorktreeMismatch; }, false);
    row(
        "operation in progress",
        [](Fields &f) { f.operations = { GitOperation(GitOperation::Kind::Merge) }; }, false);
    row(
        "read problem",
        [](Fields &f) {
            f.readProblem
                = RepositoryReadProblem(QStringLiteral("/r/repo"), RepositoryReadProblem::Kind::GitFailed,
                                        QStringLiteral("fatal: bad HEAD"));
        },
        false);
    // The rows that expect true are the values filled in by other scans: dependencies, issues,
    // pull requests, the issue fetch failure, the missing origin and issuesNotYetFetched.
    row(
        "dependencies",
        [](Fields &f) { f.dependencies = DependencySummary({}, QDateTime::currentDateTimeUtc()); }, true);
    row(
        "issues", [](Fields &f) { f.issues.clear(); }, true);
    row(
        "pull requests",
        [](Fields &f) {
            f.pullRequests = { GitHubPullRequest(2, 2, QStringLiteral("t"), QStringLiteral("OPEN"), {}, {},
                                                 {}, std::nullopt, false, {}) };
        },
        true);
    row(
        "issue fetch failure",
        [](Fields &f) {
            f.issueFetchFailure = GitHubIssueFetchFailure::both(QStringLiteral("offline"), std::nullopt);
        },
        true);
    row(
        "GitHub origin missing", [](Fields &f) { f.originMissing = true; }, true);
    // A fetch failure, unlike its neighbours, counts as git state.
    row(
        "fetch failure", [](Fields &f) { f.fetchFailure = QStringLiteral("fatal: unable to access"); }, false);
    row(
        "issues not yet fetched", [](Fields &f) { f.issuesNotYetFetched = true; }, true);
}

void TestGitRepository::comparisonSeesEveryDrawnField()
{
    QFETCH(GitRepository, changed);
    QFETCH(bool, sameGitState);

    // Building the baseline twice and comparing shows that equal inputs give equal snapshots, so
    // the inequality below comes from the row's change alone.
    const GitRepository base = Fields().build();
    QVERIFY(base == Fields().build());
    QVERIFY(base != changed);
    QCOMPARE(base.hasSameGitState(changed), sameGitState);
}

void TestGitRepository::mutableSlotsReplaceContent()
{
    Shape shape;
    shape.issues = 2;
    // before is copied ahead of the setters to show they leave earlier copies untouched.
    GitRepository repository = makeRepository(shape);
    const GitRepository before = repository;

    const GitHubIssue issue(7, 7, QStringLiteral("Bug"), QStringLiteral("OPEN"), { QStringLiteral("bug") },
                            QStringLiteral("al"), QStringLiteral("2024-01-01T00:00:00Z"), std::nullopt,
                            QStringLiteral("https://example.invalid/7"));
    // Each setter replaces the whole list or summary rather than adding to it: two issues become
    // one, and the pull requests become none.
    repository.setIssues({ issue });
    repository.setPullRequests({});
    const DependencySummary summary(
        { DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                    DependencyHealth::UpToDate, {}, std::nullopt) },
        QDateTime::currentDateTimeUtc());
    repository.setDependencySummary(summary);

    QCOMPARE(repository.issues(), QList<GitHubIssue> { issue });
    QCOMPARE(repository.dependencySummary(), summary);
    // Copies are independent values.
    QCOMPARE(before.issues().size(), 2);
    QCOMPARE(before.dependencySummary(), DependencySummary::notApplicable());
}

// These rows fix the mapping from git's status code to colour and discard permission; only exact
// codes match, so a lower-case m or a lone ? gets Secondary and cannot be discarded.
void TestGitRepository::fileChange_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<StatusColor>("color");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("canDiscard");

    // directoryPath keeps everything up to and including the last slash, or nothing when there is
    // none.
    QTest::newRow("modified, two levels deep") << "M"
                                               << "src/core/a.c" << StatusColor::Blue << "src/core/" << true;
    QTest::newRow("added at top level") << "A"
                                        << "a.c" << StatusColor::Green << "" << true;
    QTest::newRow("deleted") << "D"
                             << "docs/x.md" << StatusColor::Red << "docs/" << true;
    QTest::newRow("untracked") << "??"
                               << "new.txt" << StatusColor::Gray << "" << true;
    // A conflict is orange and cannot be discarded.
    QTest::newRow("conflict") << "UU"
                              << "a/b.c" << StatusColor::Orange << "a/" << false;
    // The path of a rename is git's text as given, so the directory is cut at the last slash of
    // the whole text, arrow included.
    QTest::newRow("rename keeps git's text")
        << "R"
        << "old/a.c -> new/b.c" << StatusColor::Secondary << "old/a.c -> new/" << false;
    // Two-letter codes made of M, A and D get Secondary yet stay discardable, unlike copy and type
    // change below.
    QTest::newRow("modified twice") << "MM"
                                    << "x" << StatusColor::Secondary << "" << true;
    QTest::newRow("added then modified") << "AM"
                                         << "x" << StatusColor::Secondary << "" << true;
    QTest::newRow("modified then deleted") << "MD"
                                           << "x" << StatusColor::Secondary << "" << true;
    QTest::newRow("added then deleted") << "AD"
                                        << "x" << StatusColor::Secondary << "" << true;
    QTest::newRow("copy") << "C"
                          << "x" << StatusColor::Secondary << "" << false;
    QTest::newRow("type change") << "T"
                                 << "x" << StatusColor::Secondary << "" << false;
    QTest::newRow("blank code") << "?"
                                << "x" << StatusColor::Secondary << "" << false;
    QTest::newRow("status is exact") << "m"
                                     << "x" << StatusColor::Secondary << "" << false;
    // Quotes are not removed, so the leading quote stays in the directory.
    QTest::newRow("quoted name keeps its quote") << "M"
                                                 << "\"dir/a b.c\"" << StatusColor::Blue << "\"dir/" << true;
    QTest::newRow("blank inside a directory") << "A"
                                              << "my dir/f" << StatusColor::Green << "my dir/" << true;
}

void TestGitRepository::fileChange()
{
    QFETCH(QString, status);
    QFETCH(QString, filePath);
    const FileChange change(status, filePath);
    // The id is the file path exactly as given.
    QCOMPARE(change.id(), filePath);
    QTEST(change.statusColor(), "color");
    QTEST(change.directoryPath(), "directory");
    QTEST(change.canDiscard(), "canDiscard");
}

void TestGitRepository::shortPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // With an empty home or "/" every path would begin with it, and the rows would prove nothing.
    const QString home = QDir::homePath();
    QVERIFY(!home.isEmpty() && home != QLatin1String("/"));
    // Home itself becomes "~" and a path below it "~/" plus the rest.
    QTest::newRow("home itself") << home << "~";
    QTest::newRow("below home") << QString(home + "/src/app") << "~/src/app";
    // Only a whole leading folder is replaced, so home plus "2" shares the text prefix but stays
    // unchanged.
    QTest::newRow("sibling sharing the prefix") << QString(home + "2/src") << QString(home + "2/src");
    QTest::newRow("outside home") << "/opt/work/app"
                                  << "/opt/work/app";
}

void TestGitRepository::shortPath()
{
    QFETCH(QString, path);
    // Only the path varies; the other constructor values are the same for every row.
    const GitWorktree worktree(path, std::nullopt, std::nullopt, false, true, false);
    QTEST(worktree.shortPath(), "expected");
}

QUORVANE_TEST_GUILESS_MAIN(TestGitRepository)
#include "tst_gitrepository.moc"
