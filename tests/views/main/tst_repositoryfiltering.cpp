/*
 * Tests RepositoryFiltering's rules on GitRepository values built with RepositoryBuilder.
 * Attention is checked per DomainMode and against unknownState, and dependency-dashboard issues
 * are split from real issues. The search is checked field by field and against locale-aware,
 * diacritic-respecting comparison. filterAndSortRepos is checked end to end, with the filter
 * applied first, then the search, then a stable, case-insensitive name sort. Most slots are
 * data-driven: the _data slot builds rows of repositories and expected flags, and the test slot
 * fetches each row and compares the free function's result.
 */
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "views/main/RepositoryFiltering.h"

#include <QtTest>

using namespace MainViewModes;
using namespace RepositoryFiltering;

// QTest::addColumn and QFETCH need these types registered as metatypes to carry them in data rows.
Q_DECLARE_METATYPE(GitRepository)
Q_DECLARE_METATYPE(MainViewModes::DomainMode)
Q_DECLARE_METATYPE(MainViewModes::FilterMode)
Q_DECLARE_METATYPE(MainViewModes::SortMode)
Q_DECLARE_METATYPE(RepositoryFiltering::UnknownState)

namespace {

using R = RepositoryBuilder;

// Shortens the builder's dependencySummary call; updates and message default to empty.
DependencySummary deps(DependencyHealth status, const QList<DependencyUpdate> &updates = {},
                       const std::optional<QString> &message = std::nullopt)
{
    return R::dependencySummary(status, updates, message);
}

// Reduces results to names so whole ordered lists can be compared in one QCOMPARE.
QStringList names(const QList<GitRepository> &repos)
{
    QStringList result;
    for (const GitRepository &repo : repos)
        result.append(repo.name());
    return result;
}

// A repository with something in every searchable field, and in several that are not searched.
GitRepository searchSample()
{
    // Fills searchable fields and several unsearched ones, such as the stash, the dependency
    // message and issue metadata; search_data lists which of them are expected to match.
    return R(QStringLiteral("quorvane-app"), QStringLiteral("/home/dev/src/quorvane-app"))
        .branches({ QStringLiteral("main"), QStringLiteral("feature/login") })
        .remoteBranches({ QStringLiteral("origin/release-2") })
        .linkedWorktree(QStringLiteral("/home/dev/wt/hotfix"), QStringLiteral("hotfix-7"))
        .tags({ QStringLiteral("v1.2.3") })
        .changes({ QStringLiteral("src/widget.cpp") })
        .renamed(QStringLiteral("\u00fcn\u00efcode.txt"), QStringLiteral("docs/renamed \u00fc.txt"))
        .stashCount(1)
        .issue(QStringLiteral("Crash on launch"), { QStringLiteral("Urgent") })
        .pullRequest(QStringLiteral("Add dark mode"), { QStringLiteral("ui-polish") })
        .dependencies(deps(DependencyHealth::UpdatesAvailable, { R::update(QStringLiteral("left-pad")) },
                           QStringLiteral("checked with care")))
        .build();
}

} // namespace

class TestRepositoryFiltering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void needsAttention_data();
    void needsAttention();
    void unknownStateIsNoAttentionButNoOrderEither_data();
    void unknownStateIsNoAttentionButNoOrderEither();
    void issueSplit_data();
    void issueSplit();
    void search_data();
    void search();
    void searchIsLocaleAwareAndRespectsDiacritics_data();
    void searchIsLocaleAwareAndRespectsDiacritics();
    void pathIsSearchedOnlyThroughTheWorktreeList();
    void comparisonIgnoresCaseOnly();
    void emptyListStaysEmpty();
    void filter_data();
    void filter();
    void failedIssueFetchIsListedInTheIssuesView_data();
    void failedIssueFetchIsListedInTheIssuesView();
    void searchNarrowsTheFilterResult();
    void unreadableIsListedInEveryView_data();
    void unreadableIsListedInEveryView();
};

void TestRepositoryFiltering::needsAttention_data()
{
    QTest::addColumn<GitRepository>("repo");
    QTest::addColumn<bool>("git");
    QTest::addColumn<bool>("issues");
    QTest::addColumn<bool>("dependencies");
    QTest::addColumn<bool>("combined");

    // Flags are git, issues, dependencies and combined, checked in that order by needsAttention.
    const auto row = [](const char *name, const GitRepository &repo, bool git, bool issues, bool dependencies,
                        bool combined) {
        QTest::newRow(name) << repo << git << issues << dependencies << combined;
    };
    const QString upstream = QStringLiteral("origin/main");
    // A fresh builder for a repository named "r"; the first row shows it needs no attention
    // anywhere.
    const auto base = [] {
        return R(QStringLiteral("r"));
    };

    row("clean, up to date", base(), false, false, false, false);
    // A feature branch beside main counts as git attention, but a lone master with no upstream
    // does not.
    row("main and a feature branch", base().branches({ "main", "feature" }), true, false, false, true);
    row("only master, no upstream", base().branches({ "master" }).sync(GitSyncStatus::noUpstream()), false,
        false, false, false);
    row("no local branches", base().branches({}), false, false, false, false);
    // Being behind, ahead or diverged counts, while an unknown sync status does not.
    row("behind 1", base().sync(GitSyncStatus::behind(upstream, 1)), true, false, false, true);
    GitRepository remoteUnreachable = base();
    remoteUnreachable.setFetchFailure(QStringLiteral("fatal: Could not read from remote repository."));
    // A failed fetch counts even when the repository is otherwise clean and up to date.
    row("clean, up to date, fetch failed", remoteUnreachable, true, false, false, true);
    row("ahead 2", base().sync(GitSyncStatus::ahead(upstream, 2)), true, false, false, true);
    row("diverged", base().sync(GitSyncStatus::diverged(upstream, 1, 1)), true, false, false, true);
    row("sync unknown", base().sync(GitSyncStatus::unknown()), false, false, false, false);
    row("uncommitted change", base().changes({ "a.txt" }), true, false, false, true);
    row("stash", base().stashCount(1), true, false, false, true);
    row("detached HEAD", base().detached(), true, false, false, true);
    row("linked worktree", base().linkedWorktree("/wt/x", QStringLiteral("x")), true, false, false, true);
    // Main and bare worktrees alone need nothing, unlike the linked worktree in the row above.
    row("main and bare worktrees only",
        base().worktrees({ GitWorktree("/repos/r", QStringLiteral("main"), {}, false, false, true),
                           GitWorktree("/repos/r.git", {}, {}, true, false, false) }),
        false, false, false, false);
    row("configuration issue", base().configurationIssue(), true, false, false, true);
    GitRepository merging = base();
    merging.setOperationsInProgress({ GitOperation(GitOperation::Kind::Merge) });
    row("merge resolved to HEAD", merging, true, false, false, true);
    GitRepository bisecting = base();
    bisecting.setOperationsInProgress({ GitOperation(GitOperation::Kind::Bisect) });
    row("bisect", bisecting, true, false, false, true);
    row("master whose upstream is gone",
        base().branches({ "master" }).sync(GitSyncStatus::upstreamGone(QStringLiteral("origin/master"))),
        true, false, false, true);
    row("real issue", base().issue("Bug"), false, true, false, true);
    // A dashboard-only issue leaves the Issues domain clear, yet the Combined flag is true even
    // though no single domain is.
    row("only the dashboard issue", base().issue(" dependency dashboard\n"), false, false, false, true);
    row("dashboard and a real issue", base().issue("Dependency Dashboard").issue("Bug"), false, true, false,
        true);
    row("pull request", base().pullRequest("Feature"), false, true, false, true);
    GitRepository fetchFailed = base();
    fetchFailed.setIssueFetchFailure(
        GitHubIssueFetchFailure::both(QStringLiteral("gh is not installed"), {}));
    // A failed issue fetch counts for Issues, while lists not fetched yet do not.
    row("issue fetch failed", fetchFailed, false, true, false, true);
    GitRepository notYetFetched = base();
    notYetFetched.setIssuesNotYetFetched(true);
    row("issues not yet fetched", notYetFetched, false, false, false, false);
    const RepositoryReadProblem problem(QStringLiteral("/repos/r"), RepositoryReadProblem::Kind::GitFailed,
                                        QStringLiteral("fatal: index file corrupt"));
    GitRepository unreadable = base();
    unreadable.setReadProblem(problem);
    // A read problem counts in every domain, whether the repository is a kept snapshot or a
    // placeholder.
    row("kept snapshot that cannot be read", unreadable, true, true, true, true);
    row("placeholder", GitRepository::placeholder(problem), true, true, true, true);
    GitRepository notOnGitHub = base();
    notOnGitHub.setGitHubOriginMissing(true);
    // A missing GitHub origin is nothing to act on in any domain.
    row("no GitHub origin", notOnGitHub, false, false, false, false);
    // Checking, updates of any type, Error and SyncNeeded count. UpToDate, not applicable and
    // Unknown do not.
    row("deps checking", base().dependencies(deps(DependencyHealth::Checking)), false, false, true, true);
    row("deps up to date", base().dependencies(deps(DependencyHealth::UpToDate)), false, false, false, false);
    row("deps not applicable", base().dependencies(DependencySummary::notApplicable()), false, false, false,
        false);
    row("deps unknown", base().dependencies(deps(DependencyHealth::Unknown)), false, false, false, false);
    row("deps actionable update",
        base().dependencies(deps(DependencyHealth::UpdatesAvailable, { R::update("x") })), false, false, true,
        true);
    row("deps constrained update",
        base().dependencies(
            deps(DependencyHealth::Constraints, { R::update("x", DependencyUpdateType::Constrained) })),
        false, false, true, true);
    row("deps blocked update",
        base().dependencies(
            deps(DependencyHealth::Constraints, { R::update("x", DependencyUpdateType::Blocked) })),
        false, false, true, true);
    row("deps error", base().dependencies(deps(DependencyHealth::Error)), false, false, true, true);
    row("deps sync needed", base().dependencies(deps(DependencyHealth::SyncNeeded)), false, false, true,
        true);
    // A message asking to sync counts even with an UpToDate status. The lower-case variant in the
    // next row does not, so the message match is case-sensitive.
    row("deps sync asked for by message",
        base().dependencies(
            deps(DependencyHealth::UpToDate, {}, QStringLiteral("Lockfile changed. Run install to sync."))),
        false, false, true, true);
    row("deps sync message in other case",
        base().dependencies(deps(DependencyHealth::UpToDate, {}, QStringLiteral("run install to sync."))),
        false, false, false, false);
}

void TestRepositoryFiltering::needsAttention()
{
    QFETCH(GitRepository, repo);
    QFETCH(bool, git);
    QFETCH(bool, issues);
    QFETCH(bool, dependencies);
    QFETCH(bool, combined);
    // repoNeedsGitAttention must agree with the Git domain for every row.
    QCOMPARE(repoNeedsAttention(repo, DomainMode::Git), git);
    QCOMPARE(repoNeedsGitAttention(repo), git);
    QCOMPARE(repoNeedsAttention(repo, DomainMode::Issues), issues);
    QCOMPARE(repoNeedsAttention(repo, DomainMode::Dependencies), dependencies);
    QCOMPARE(repoNeedsAttention(repo, DomainMode::Combined), combined);
}

void TestRepositoryFiltering::unknownStateIsNoAttentionButNoOrderEither_data()
{
    QTest::addColumn<GitRepository>("repo");
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<UnknownState>("state");
    GitRepository notYetFetched = R("r");
    notYetFetched.setIssuesNotYetFetched(true);
    const GitRepository depsUnknown = R("r").dependencies(deps(DependencyHealth::Unknown));
    // Copies depsUnknown and adds issues not yet fetched, so both parts are unknown at once.
    GitRepository both = depsUnknown;
    both.setIssuesNotYetFetched(true);
    // An unknown part matters only in a domain that looks at it. Combined looks at both, and when
    // both are unknown, CouldNotBeChecked takes precedence over NotYetChecked.
    QTest::newRow("clean, combined") << GitRepository(R("r")) << DomainMode::Combined << UnknownState::Known;
    QTest::newRow("deps unknown, dependencies")
        << depsUnknown << DomainMode::Dependencies << UnknownState::CouldNotBeChecked;
    QTest::newRow("deps unknown, combined")
        << depsUnknown << DomainMode::Combined << UnknownState::CouldNotBeChecked;
    QTest::newRow("deps unknown, git") << depsUnknown << DomainMode::Git << UnknownState::Known;
    QTest::newRow("deps unknown, issues") << depsUnknown << DomainMode::Issues << UnknownState::Known;
    QTest::newRow("issues not yet fetched, issues")
        << notYetFetched << DomainMode::Issues << UnknownState::NotYetChecked;
    QTest::newRow("issues not yet fetched, combined")
        << notYetFetched << DomainMode::Combined << UnknownState::NotYetChecked;
    QTest::newRow("issues not yet fetched, dependencies")
        << notYetFetched << DomainMode::Dependencies << UnknownState::Known;
    QTest::newRow("both unknown, combined")
        << both << DomainMode::Combined << UnknownState::CouldNotBeChecked;
    // What needs attention anyway is listed: its unknown part hides nothing.
    QTest::newRow("deps unknown and dirty, combined")
        << GitRepository(R("r").changes({ "a.txt" }).dependencies(deps(DependencyHealth::Unknown)))
        << DomainMode::Combined << UnknownState::Known;
}

void TestRepositoryFiltering::unknownStateIsNoAttentionButNoOrderEither()
{
    QFETCH(GitRepository, repo);
    QFETCH(DomainMode, domain);
    QFETCH(UnknownState, state);
    QCOMPARE(unknownState(repo, domain), state);
}

void TestRepositoryFiltering::issueSplit_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("dashboard");
    // The dashboard title matches after trimming blanks, tabs, line breaks and no-break spaces,
    // and ignoring case. A doubled inner blank, extra words, an accent or an empty title do not
    // match.
    QTest::newRow("exact") << QStringLiteral("Dependency Dashboard") << true;
    QTest::newRow("lower case, blank and line break") << QStringLiteral(" dependency dashboard\n") << true;
    QTest::newRow("upper case, tab and no-break space")
        << QStringLiteral("\tDEPENDENCY DASHBOARD\u00a0") << true;
    QTest::newRow("two inner blanks") << QStringLiteral("Dependency  Dashboard") << false;
    QTest::newRow("longer title") << QStringLiteral("Dependency Dashboard v2") << false;
    QTest::newRow("accent") << QStringLiteral("Dépendency Dashboard") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestRepositoryFiltering::issueSplit()
{
    QFETCH(QString, title);
    QFETCH(bool, dashboard);
    // The title under test sits between two others, to show that both lists keep the input order.
    const GitRepository repo = R("r").issue("First").issue(title).issue("Last").build();
    QCOMPARE(isDashboardIssue(repo.issues().at(1)), dashboard);

    QStringList real;
    for (const GitHubIssue &issue : realIssueItems(repo))
        real.append(issue.title());
    QStringList board;
    for (const GitHubIssue &issue : dashboardIssueItems(repo))
        board.append(issue.title());
    if (dashboard) {
        QCOMPARE(real, QStringList({ "First", "Last" }));
        QCOMPARE(board, QStringList({ title }));
    } else {
        QCOMPARE(real, QStringList({ "First", title, "Last" }));
        QVERIFY(board.isEmpty());
    }
}

void TestRepositoryFiltering::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    // The matching rows reach names, branches, worktree paths and branches, tags, changed and
    // renamed files, issue and pull request titles and labels, and dependency packages.
    QTest::newRow("name, other case") << QStringLiteral("QUORVANE") << true;
    QTest::newRow("branch MAIN") << QStringLiteral("MAIN") << true;
    QTest::newRow("local branch") << QStringLiteral("feature/LOGIN") << true;
    QTest::newRow("remote branch") << QStringLiteral("release-2") << true;
    QTest::newRow("linked worktree path") << QStringLiteral("/home/dev/wt") << true;
    QTest::newRow("linked worktree branch") << QStringLiteral("hotfix-7") << true;
    QTest::newRow("main worktree path") << QStringLiteral("dev/src") << true;
    QTest::newRow("tag") << QStringLiteral("V1.2") << true;
    QTest::newRow("changed file") << QStringLiteral("widget.cpp") << true;
    QTest::newRow("renamed file's new name") << QStringLiteral("renamed \u00fc") << true;
    QTest::newRow("renamed file's old name") << QStringLiteral("\u00dcN\u00cfCODE") << true;
    QTest::newRow("issue title") << QStringLiteral("crash") << true;
    QTest::newRow("issue label") << QStringLiteral("urgent") << true;
    QTest::newRow("pull request title") << QStringLiteral("dark mode") << true;
    QTest::newRow("pull request label") << QStringLiteral("UI-POLISH") << true;
    QTest::newRow("dependency package") << QStringLiteral("left-pad") << true;
    // A single blank matches because searched text such as "Crash on launch" contains one. " main"
    // fails because the query is not trimmed.
    QTest::newRow("one blank") << QStringLiteral(" ") << true;

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("not trimmed") << QStringLiteral(" main") << false;
    // These come from fields the search does not read, such as stash, commit, issue author, URL
    // and state, and dependency manager, version and message.
    QTest::newRow("stash subject") << QStringLiteral("WIP") << false;
    QTest::newRow("change status") << QStringLiteral("M ") << false;
    QTest::newRow("commit hash") << QStringLiteral("abc123") << false;
    QTest::newRow("issue author") << QStringLiteral("octocat") << false;
    QTest::newRow("issue url") << QStringLiteral("github.com") << false;
    QTest::newRow("issue state") << QStringLiteral("OPEN") << false;
    QTest::newRow("dependency manager") << QStringLiteral("npm") << false;
    QTest::newRow("dependency version") << QStringLiteral("2.0.0") << false;
    QTest::newRow("dependency message") << QStringLiteral("care") << false;
    QTest::newRow("absent text") << QStringLiteral("zebra") << false;
    // A rename's old and new names are searched separately, never as one joined string.
    QTest::newRow("rename arrow") << QStringLiteral("txt -> docs") << false;
}

void TestRepositoryFiltering::search()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(repoMatchesSearch(searchSample(), text), found);
}

void TestRepositoryFiltering::searchIsLocaleAwareAndRespectsDiacritics_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("contained");
    // Case is folded but accents are kept. Composed and decomposed forms of é match each other,
    // while a plain e matches neither.
    QTest::newRow("case folded") << QStringLiteral("Café Noir") << QStringLiteral("CAFÉ") << true;
    QTest::newRow("accent is not ignored") << QStringLiteral("Café") << QStringLiteral("cafe") << false;
    QTest::newRow("plain e does not find é") << QStringLiteral("résumé") << QStringLiteral("resume") << false;
    QTest::newRow("decomposed text, composed query")
        << QStringLiteral("cafe\u0301") << QStringLiteral("café") << true;
    QTest::newRow("composed text, decomposed query")
        << QStringLiteral("CAFÉ") << QStringLiteral("cafe\u0301") << true;
    QTest::newRow("decomposed é is not a plain e")
        << QStringLiteral("cafe\u0301") << QStringLiteral("cafe") << false;
    QTest::newRow("greek case") << QStringLiteral("ΣΟΦΙΑ") << QStringLiteral("σοφ") << true;
    // An empty query matches nothing, not even an empty text.
    QTest::newRow("empty query") << QStringLiteral("anything") << QString() << false;
    QTest::newRow("empty text") << QString() << QStringLiteral("a") << false;
    QTest::newRow("both empty") << QString() << QString() << false;
}

void TestRepositoryFiltering::searchIsLocaleAwareAndRespectsDiacritics()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, contained);
    QCOMPARE(localizedCaseInsensitiveContains(text, query), contained);
    // With no branches and no worktrees the name is the only searchable field, so the repository
    // search must give the same answer as the plain containment check. An empty text becomes the
    // name "x", which none of these queries find.
    QCOMPARE(repoMatchesSearch(
                 R(text.isEmpty() ? QStringLiteral("x") : text).branches({}).worktrees({}).build(), query),
             contained && !text.isEmpty());
}

void TestRepositoryFiltering::pathIsSearchedOnlyThroughTheWorktreeList()
{
    const QString path = QStringLiteral("/configured/only-here");
    // Clearing the worktree list hides the path from the search; the builder's default list
    // exposes it.
    const GitRepository notListed = R("other", path).worktrees({}).build();
    QVERIFY(!repoMatchesSearch(notListed, QStringLiteral("only-here")));
    const GitRepository listed = R("other", path).build();
    QVERIFY(repoMatchesSearch(listed, QStringLiteral("only-here")));
}

void TestRepositoryFiltering::comparisonIgnoresCaseOnly()
{
    // Names that differ only in case compare equal, while an accent still makes them unequal.
    QCOMPARE(localizedCaseInsensitiveCompare("App", "app"), 0);
    QVERIFY(localizedCaseInsensitiveCompare("alpha", "Beta") < 0);
    QVERIFY(localizedCaseInsensitiveCompare("Beta", "alpha") > 0);
    QVERIFY(localizedCaseInsensitiveCompare("cafe", "café") != 0);
}

void TestRepositoryFiltering::emptyListStaysEmpty()
{
    // Every combination of domain, filter and sort, with and without search text, must keep an
    // empty input empty.
    for (DomainMode domain : allDomainModes()) {
        for (FilterMode filter : allFilterModes()) {
            for (SortMode sort : allSortModes()) {
                QVERIFY(filterAndSortRepos({}, domain, filter, QString(), sort).isEmpty());
                QVERIFY(filterAndSortRepos({}, domain, filter, QStringLiteral("x"), sort).isEmpty());
            }
        }
    }
}

void TestRepositoryFiltering::filter_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<FilterMode>("filter");
    QTest::addColumn<QStringList>("expected");

    // Input order: clean, git, dashboard, issue, pr, checking, notApplicable, outdated. Name
    // order is the input order, so the Name sort below leaves it as it is.
    QTest::newRow("all, git") << DomainMode::Git << FilterMode::All
                              << QStringList { "a-clean", "b-git",      "c-dashboard", "d-issue",
                                               "e-pr",    "f-checking", "g-none",      "h-outdated" };
    QTest::newRow("all, dependencies")
        << DomainMode::Dependencies << FilterMode::All
        << QStringList { "a-clean", "b-git",      "c-dashboard", "d-issue",
                         "e-pr",    "f-checking", "g-none",      "h-outdated" };
    QTest::newRow("all, combined") << DomainMode::Combined << FilterMode::All
                                   << QStringList { "a-clean", "b-git",      "c-dashboard", "d-issue",
                                                    "e-pr",    "f-checking", "g-none",      "h-outdated" };
    // The Issues view under All lists only repositories with issues or pull requests, including
    // the dashboard-only one.
    QTest::newRow("all, issues") << DomainMode::Issues << FilterMode::All
                                 << QStringList { "c-dashboard", "d-issue", "e-pr" };
    QTest::newRow("needs, git") << DomainMode::Git << FilterMode::Dirty << QStringList { "b-git" };
    QTest::newRow("needs, issues") << DomainMode::Issues << FilterMode::Dirty
                                   << QStringList { "d-issue", "e-pr" };
    QTest::newRow("needs, dependencies")
        << DomainMode::Dependencies << FilterMode::Dirty << QStringList { "f-checking", "h-outdated" };
    // Combined needs includes c-dashboard even though Issues needs leaves it out. a-clean and
    // g-none stay out.
    QTest::newRow("needs, combined") << DomainMode::Combined << FilterMode::Dirty
                                     << QStringList { "b-git", "c-dashboard", "d-issue",
                                                      "e-pr",  "f-checking",  "h-outdated" };
}

void TestRepositoryFiltering::filter()
{
    QFETCH(DomainMode, domain);
    QFETCH(FilterMode, filter);
    QFETCH(QStringList, expected);
    // The builders convert to GitRepository inside the list.
    const QList<GitRepository> repos {
        R("a-clean").dependencies(deps(DependencyHealth::UpToDate)),
        R("b-git").branches({ "main", "topic" }),
        R("c-dashboard").issue(" dependency dashboard\n"),
        R("d-issue").issue("Bug"),
        R("e-pr").pullRequest("Feature"),
        R("f-checking").dependencies(deps(DependencyHealth::Checking)),
        R("g-none").dependencies(DependencySummary::notApplicable()),
        R("h-outdated").dependencies(deps(DependencyHealth::UpdatesAvailable, { R::update("x") })),
    };
    // With no search text and the Name sort, only the domain and the filter shape the result.
    QCOMPARE(names(filterAndSortRepos(repos, domain, filter, QString(), SortMode::Name)), expected);
}

// A repository whose issues could not be fetched stays in the Issues view with its reason,
// instead of the view claiming that nothing is open.
void TestRepositoryFiltering::failedIssueFetchIsListedInTheIssuesView_data()
{
    QTest::addColumn<FilterMode>("filter");
    QTest::newRow("all") << FilterMode::All;
    QTest::newRow("needs") << FilterMode::Dirty;
}

void TestRepositoryFiltering::failedIssueFetchIsListedInTheIssuesView()
{
    QFETCH(FilterMode, filter);
    GitRepository failed = R("b-failed");
    failed.setIssueFetchFailure(
        GitHubIssueFetchFailure::both(QStringLiteral("gh is not logged in — run gh auth login"), {}));
    // A repository without a GitHub origin is listed with that said, but is nothing to act on.
    GitRepository notOnGitHub = R("c-not-on-github");
    notOnGitHub.setGitHubOriginMissing(true);
    // Lists not fetched yet are listed loading under All; whether they need anything is not known.
    GitRepository notYetFetched = R("d-not-yet-fetched");
    notYetFetched.setIssuesNotYetFetched(true);
    // a-clean has nothing in the Issues domain and appears in neither expected list.
    const QList<GitRepository> repos { R("a-clean"), failed, notOnGitHub, notYetFetched };
    // Under All, the failed, not-on-GitHub and not-yet-fetched repositories are listed. Under
    // Dirty only the failed fetch remains.
    const QStringList expected = filter == FilterMode::All
        ? QStringList { "b-failed", "c-not-on-github", "d-not-yet-fetched" }
        : QStringList { "b-failed" };
    QCOMPARE(names(filterAndSortRepos(repos, DomainMode::Issues, filter, QString(), SortMode::Name)),
             expected);
}

void TestRepositoryFiltering::searchNarrowsTheFilterResult()
{
    // The input mixes case and order to show that the sort ignores case and keeps App before app
    // as given.
    const QList<GitRepository> repos {
        R("gamma").branches({ "main", "topic" }), R("App").branches({ "main", "topic" }), R("beta"),
        R("app").branches({ "main", "topic" }),   R("alpha").issue("Topic overview"),
    };
    // All, git, no search, Name: every repository by name; App and app keep their input order.
    QCOMPARE(names(filterAndSortRepos(repos, DomainMode::Git, FilterMode::All, QString(), SortMode::Name)),
             QStringList({ "alpha", "App", "app", "beta", "gamma" }));
    // The search looks at branch names and issue titles.
    QCOMPARE(names(filterAndSortRepos(repos, DomainMode::Git, FilterMode::All, "TOPIC", SortMode::Name)),
             QStringList({ "alpha", "App", "app", "gamma" }));
    // Needs first, then the search: alpha is clean in the git domain.
    QCOMPARE(names(filterAndSortRepos(repos, DomainMode::Git, FilterMode::Dirty, "topic", SortMode::Name)),
             QStringList({ "App", "app", "gamma" }));
    // The text is used as given.
    QVERIFY(filterAndSortRepos(repos, DomainMode::Git, FilterMode::All, " topic", SortMode::Name).isEmpty());
}

// A repository that cannot be read is never left out: it needs attention in every domain.
void TestRepositoryFiltering::unreadableIsListedInEveryView_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<FilterMode>("filter");
    for (const DomainMode domain :
         { DomainMode::Git, DomainMode::Issues, DomainMode::Dependencies, DomainMode::Combined }) {
        for (const FilterMode filter : { FilterMode::All, FilterMode::Dirty }) {
            // Row names use the domain's integer value because the enum has no printable name
            // here.
            QTest::addRow("%d, %s", int(domain), filter == FilterMode::All ? "all" : "needs")
                << domain << filter;
        }
    }
}

void TestRepositoryFiltering::unreadableIsListedInEveryView()
{
    QFETCH(DomainMode, domain);
    QFETCH(FilterMode, filter);
    GitRepository kept = R("b-kept");
    // The kept snapshot is an ordinary repository with a read problem set, while the placeholder
    // stands for a missing path.
    kept.setReadProblem(RepositoryReadProblem(kept.path(), RepositoryReadProblem::Kind::GitFailed));
    const QList<GitRepository> repos { R("a-clean"), kept,
                                       GitRepository::placeholder(
                                           RepositoryReadProblem(QStringLiteral("/repos/c-gone"),
                                                                 RepositoryReadProblem::Kind::Missing)) };
    const QStringList shown = names(filterAndSortRepos(repos, domain, filter, QString(), SortMode::Name));
    // Membership is checked rather than the whole list, since a-clean appears in some domains and
    // not in others.
    QVERIFY(shown.contains(QStringLiteral("b-kept")));
    QVERIFY(shown.contains(QStringLiteral("c-gone")));
}

QUORVANE_TEST_GUILESS_MAIN(TestRepositoryFiltering)

#include "tst_repositoryfiltering.moc"
