/*
 * Checks the pure status bar model: content() turns one StatusBarInput into counts, three rows
 * (Full, Reduced, Compact) and a single tooltip, and the smaller functions (counts, row, tooltip,
 * summaryLines and the text helpers) are checked against the same expectations. Most tests start
 * from the seven-repository fixture with the fixed clock kNow, change one input field, and then
 * compare counts, pill texts in order, whole pills or tooltip lines. Each data-driven slot has a
 * _data twin that declares QTest columns and rows, and the body reads them back with QFETCH in the
 * same order.
 */
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "views/main/StatusBarModel.h"

#include <QtTest>

using namespace MainViewModes;
using namespace StatusBarModel;

// Registers the two enums with the meta-type system, so that QTest::addColumn and QFETCH can store
// StatusBarVariant and DomainMode in data rows; without this, the data-driven slots do not
// compile.
Q_DECLARE_METATYPE(StatusBarVariant)
Q_DECLARE_METATYPE(MainViewModes::DomainMode)

namespace {

using R = RepositoryBuilder;

// A fixed UTC instant that is passed as input.now everywhere, so relative texts such as "5m ago"
// do not depend on the machine clock.
const QDateTime kNow = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
// Compared verbatim as the full row's versionText and as the last tooltip line, so it must reach
// the output unchanged.
const QString kVersion = QStringLiteral("v1.4.0 (27) \u2022 build 2024-03-05 14:07:09");

// Builds a runner for repository "o/r" with a name derived from id. Only online and busy vary, and
// the optional trailing fields stay empty. Distinct ids keep the fixture's three runners apart.
GitHubRunnerStatus runner(bool online, bool busy, int id = 1)
{
    return GitHubRunnerStatus(QStringLiteral("o/r"), id, QStringLiteral("runner-%1").arg(id), online, busy,
                              {}, QStringLiteral("actions.runner.o-r.runner-%1").arg(id), std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt);
}

// Seven repositories: one git problem, one real issue, one pull request, one that has only the
// dependency dashboard, one that only needs a dependency sync, and two clean ones.
StatusBarInput sevenRepositories()
{
    // Every field is set except those a test changes. Scan progress, reading counts and the
    // unreadable count keep their defaults.
    StatusBarInput input;
    // Issues domain, so the fixture's 5 healthy and 2 needing attention are the issues view's
    // numbers. The git problem is healthy here, and the dashboard-only repository is healthy even
    // though it is counted in issueAttention.
    input.domainMode = DomainMode::Issues;
    input.repositories = {
        R("git-problem").branches({ "main", "topic" }),
        R("real-issue").issue("Bug"),
        R("pull-request").pullRequest("Feature"),
        R("dashboard").issue("Dependency Dashboard"),
        R("sync").dependencies(R::dependencySummary(DependencyHealth::SyncNeeded)),
        R("clean-1"),
        R("clean-2"),
    };
    // One online busy runner, one online idle runner and one offline runner give the "Runners 2/3
    // · 1 busy" text.
    input.runners = { runner(true, true, 1), runner(true, false, 2), runner(false, false, 3) };
    // Five minutes before kNow, traced to "Last scan: 5m ago".
    input.lastScan = kNow.addSecs(-5 * 60);
    // Twelve minutes before kNow, traced to the "Issues 12m ago" detail pill.
    input.lastIssueRefresh = kNow.addSecs(-12 * 60);
    input.versionLabel = kVersion;
    input.now = kNow;
    return input;
}

// Reduces pills to their texts so that a whole group can be compared as an ordered QStringList.
QStringList texts(const QList<StatusPill> &pills)
{
    QStringList result;
    for (const StatusPill &pill : pills)
        result.append(pill.text);
    return result;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name without the suffix.
class TestStatusBarModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sevenRepositoriesFullVariant();
    void reducedAndCompactVariants();
    void pillLooks();
    void noRepositories();
    void domainChangesOnlyHealthAndAttention();
    void unreadableRepositoriesNeedAttention_data();
    void unreadableRepositoriesNeedAttention();
    void dashboardAndCheckingCounts();
    void failedIssueFetchCountsWhereTheIssuesViewCountsIt_data();
    void failedIssueFetchCountsWhereTheIssuesViewCountsIt();
    void issuesNotYetFetchedAreNeitherZeroNorHealthy_data();
    void issuesNotYetFetchedAreNeitherZeroNorHealthy();
    void unknownDependencyStatesAreCountedApart_data();
    void unknownDependencyStatesAreCountedApart();
    void partialPictureSaysHowFarReadingHasGot_data();
    void partialPictureSaysHowFarReadingHasGot();
    void dependencyTexts_data();
    void dependencyTexts();
    void checkingText();
    void runnerText_data();
    void runnerText();
    void issueRefreshOnlyWhileIssuesAreShown();
    void noLastScan();
    void relativeAge_data();
    void relativeAge();
    void chooseVariant_data();
    void chooseVariant();
};

// The full row shows every pill, and the tooltip lists health, domain, runner, last scan and
// version lines in that order.
void TestStatusBarModel::sevenRepositoriesFullVariant()
{
    const StatusBarInput input = sevenRepositories();
    const StatusBarContent bar = content(input);
    // The per-domain counts (git 1, issues 3, deps 1 with sync 1) do not depend on the domain
    // mode; only healthy and attention do.
    QCOMPARE(bar.counts.healthy, 5);
    QCOMPARE(bar.counts.attention, 2);
    QCOMPARE(bar.counts.gitAttention, 1);
    QCOMPARE(bar.counts.issueAttention, 3);
    QCOMPARE(bar.counts.dependencyAttention, 1);
    QCOMPARE(bar.counts.dependencySyncCount, 1);
    QCOMPARE(bar.counts.totalRunners, 3);
    QCOMPARE(bar.counts.onlineRunners, 2);
    QCOMPARE(bar.counts.busyRunners, 1);

    const StatusBarRow &full = bar.row(StatusBarVariant::Full);
    QCOMPARE(full.spacing, 10);
    QCOMPARE(texts(full.healthGroup), QStringList({ "5 healthy", "2 need attention" }));
    QCOMPARE(texts(full.domainGroup), QStringList({ "Git 1", "Issues 3", "Deps 1 \u00b7 Sync 1" }));
    // The issue refresh pill appears in the full row but has no tooltip line, which is why the
    // expected tooltip below skips it.
    QCOMPARE(texts(full.detailPills), QStringList({ "Issues 12m ago", "Runners 2/3 \u00b7 1 busy" }));
    QCOMPARE(full.lastScanText.value_or(QString()), QStringLiteral("Last scan: 5m ago"));
    QCOMPARE(full.versionText.value_or(QString()), kVersion);

    QCOMPARE(bar.tooltip,
             QStringList({ "5 healthy", "2 need attention", "Git 1", "Issues 3", "Deps 1 \u00b7 Sync 1",
                           "Runners 2/3 \u00b7 1 busy", "Last scan: 5m ago", kVersion })
                 .join(QLatin1Char('\n')));
    // tooltip() on its own must give exactly what content() computed.
    QCOMPARE(tooltip(input), bar.tooltip);
}

void TestStatusBarModel::reducedAndCompactVariants()
{
    StatusBarInput input = sevenRepositories();
    // A dependency scan at 2 of 7 adds a checking pill. Its leading 0 is the number of
    // repositories in Checking state, and none are in the fixture.
    input.dependencyScanInProgress = true;
    input.dependencyScanCompletedCount = 2;
    input.dependencyScanTotalCount = 7;
    const StatusBarContent bar = content(input);

    const StatusBarRow &full = bar.row(StatusBarVariant::Full);
    // The checking pill comes first among the detail pills, ahead of the issue refresh pill and
    // the runner pill.
    QCOMPARE(texts(full.detailPills),
             QStringList({ "Checking 0 \u00b7 2/7", "Issues 12m ago", "Runners 2/3 \u00b7 1 busy" }));

    const StatusBarRow &reduced = bar.row(StatusBarVariant::Reduced);
    QCOMPARE(reduced.spacing, 10);
    QCOMPARE(texts(reduced.healthGroup), QStringList({ "5 healthy", "2 need attention" }));
    // Reduced keeps all three domain pills but shortens the deps text to attention/sync, here
    // "Deps 1/1". It keeps only the checking detail and drops last scan and version.
    QCOMPARE(texts(reduced.domainGroup), QStringList({ "Git 1", "Issues 3", "Deps 1/1" }));
    QCOMPARE(texts(reduced.detailPills), QStringList({ "Checking 0 \u00b7 2/7" }));
    QVERIFY(!reduced.lastScanText);
    QVERIFY(!reduced.versionText);

    const StatusBarRow &compact = bar.row(StatusBarVariant::Compact);
    // Compact uses tighter spacing (6 instead of 10) and bare numbers, with no detail pills.
    QCOMPARE(compact.spacing, 6);
    QCOMPARE(texts(compact.healthGroup), QStringList({ "5", "2" }));
    QCOMPARE(texts(compact.domainGroup), QStringList({ "1", "3", "1/1" }));
    QVERIFY(compact.detailPills.isEmpty());
    QVERIFY(!compact.lastScanText);
    QVERIFY(!compact.versionText);

    // One tooltip for all variants, with the checking line after the dependencies.
    QVERIFY(bar.tooltip.contains(QStringLiteral("Deps 1 \u00b7 Sync 1\nChecking 0 \u00b7 2/7\nRunners")));
}

// Compares whole StatusPill values: icon name, text, color, and a flag that in this expectation is
// true only for the two health pills.
void TestStatusBarModel::pillLooks()
{
    StatusBarInput input = sevenRepositories();
    // The scan is in progress with no counts set, so the checking pill reads "0/1", matching
    // checkingText(0, 0, 0).
    input.dependencyScanInProgress = true;
    const StatusBarRow full = row(input, StatusBarVariant::Full);
    const QList<StatusPill> expected {
        { "checkmark.circle.fill", "5 healthy", StatusColor::Green, true },
        { "exclamationmark.triangle.fill", "2 need attention", StatusColor::Orange, true },
        { "arrow.triangle.branch", "Git 1", StatusColor::Secondary, false },
        { "exclamationmark.bubble", "Issues 3", StatusColor::Secondary, false },
        { "shippingbox", "Deps 1 \u00b7 Sync 1", StatusColor::Secondary, false },
        { "clock.arrow.circlepath", "Checking 0 \u00b7 0/1", StatusColor::Blue, false },
        { "exclamationmark.bubble", "Issues 12m ago", StatusColor::Secondary, false },
        { "server.rack", "Runners 2/3 \u00b7 1 busy", StatusColor::Secondary, false },
    };
    // The concatenated groups fix both the set of pills and their order across the row.
    QCOMPARE(full.healthGroup + full.domainGroup + full.detailPills, expected);
}

void TestStatusBarModel::noRepositories()
{
    // A default input has no repositories and no runners, and last scan and issue refresh are
    // unset.
    StatusBarInput input;
    input.versionLabel = kVersion;
    input.now = kNow;
    const StatusBarContent bar = content(input);
    for (const StatusBarRow &row : bar.rows) {
        // With attention at 0, every variant drops the attention pill, yet the tooltip below still
        // carries "0 need attention".
        QCOMPARE(row.healthGroup.size(), 1); // no attention pill
        // All three domain pills stay, even at zero.
        QCOMPARE(row.domainGroup.size(), 3);
    }
    QCOMPARE(texts(bar.row(StatusBarVariant::Full).healthGroup), QStringList({ "0 healthy" }));
    QCOMPARE(texts(bar.row(StatusBarVariant::Full).domainGroup),
             QStringList({ "Git 0", "Issues 0", "Deps 0" }));
    QCOMPARE(texts(bar.row(StatusBarVariant::Compact).domainGroup), QStringList({ "0", "0", "0" }));
    QCOMPARE(bar.row(StatusBarVariant::Full).versionText.value_or(QString()), kVersion);
    QCOMPARE(bar.tooltip,
             QStringList({ "0 healthy", "0 need attention", "Git 0", "Issues 0", "Deps 0", kVersion })
                 .join(QLatin1Char('\n')));

    // Configured paths that gave no snapshot are counted, never silently left out.
    input.unreadableRepositoryCount = 1;
    // The unreadable line sits between the domain lines and the version line, and it is singular
    // for 1.
    QCOMPARE(content(input).tooltip,
             QStringList({ "0 healthy", "0 need attention", "Git 0", "Issues 0", "Deps 0",
                           "1 configured repository could not be read", kVersion })
                 .join(QLatin1Char('\n')));
    // The plural wording for 2 is checked with the newlines on both sides, so it must stand as its
    // own line.
    input.unreadableRepositoryCount = 2;
    QVERIFY(
        content(input).tooltip.contains(QStringLiteral("\n2 configured repositories could not be read\n")));
}

// Switching the domain mode must move only healthy and attention. The git, issue and dependency
// counts are compared against the Issues-mode result.
void TestStatusBarModel::domainChangesOnlyHealthAndAttention()
{
    StatusBarInput input = sevenRepositories();
    const StatusBarCounts issues = counts(input);
    input.domainMode = DomainMode::Git;
    const StatusBarCounts git = counts(input);
    // In the Git view only the git problem needs attention: 6 healthy and 1 needing attention.
    QCOMPARE(git.healthy, 6);
    QCOMPARE(git.attention, 1);
    input.domainMode = DomainMode::Combined;
    const StatusBarCounts combined = counts(input);
    // In Combined, any domain's problem counts, so only the two clean repositories are healthy: 2
    // healthy and 5 needing attention.
    QCOMPARE(combined.healthy, 2);
    QCOMPARE(combined.attention, 5);
    for (const StatusBarCounts &other : { git, combined }) {
        QCOMPARE(other.gitAttention, issues.gitAttention);
        QCOMPARE(other.issueAttention, issues.issueAttention);
        QCOMPARE(other.dependencyAttention, issues.dependencyAttention);
        QCOMPARE(other.dependencySyncCount, issues.dependencySyncCount);
    }
}

void TestStatusBarModel::unreadableRepositoriesNeedAttention_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::newRow("git") << DomainMode::Git;
    QTest::newRow("issues") << DomainMode::Issues;
    QTest::newRow("dependencies") << DomainMode::Dependencies;
    QTest::newRow("combined") << DomainMode::Combined;
}

// A kept snapshot that the last scan could not read, and a placeholder, are not healthy in any
// domain, however clean their last known state.
void TestStatusBarModel::unreadableRepositoriesNeedAttention()
{
    // Runs once per domain mode. The expected counts below are the same in all four rows.
    QFETCH(DomainMode, domain);
    StatusBarInput input;
    input.domainMode = domain;
    // A clean repository given a GitFailed read problem, standing for a snapshot kept from before.
    GitRepository kept = R("kept");
    kept.setReadProblem(RepositoryReadProblem(kept.path(), RepositoryReadProblem::Kind::GitFailed,
                                              QStringLiteral("fatal: index file corrupt")));
    // One clean repository, the kept one, and a placeholder built from a Missing read problem for
    // a path with no repository.
    input.repositories = { R("clean"), kept,
                           GitRepository::placeholder(RepositoryReadProblem(
                               QStringLiteral("/repos/gone"), RepositoryReadProblem::Kind::Missing)) };
    // Set directly on the input. The tooltip line checked below comes from this field, not from
    // counting the problem repositories.
    input.unreadableRepositoryCount = 2;
    input.now = kNow;
    const StatusBarContent bar = content(input);
    QCOMPARE(bar.counts.healthy, 1);
    QCOMPARE(bar.counts.attention, 2);
    // Both unreadable entries count in gitAttention as well as attention.
    QCOMPARE(bar.counts.gitAttention, 2);
    QCOMPARE(texts(bar.row(StatusBarVariant::Full).healthGroup),
             QStringList({ "1 healthy", "2 need attention" }));
    QVERIFY(bar.tooltip.contains(QStringLiteral("2 configured repositories could not be read")));
}

void TestStatusBarModel::dashboardAndCheckingCounts()
{
    StatusBarInput input;
    // A leading space, lower case and a trailing newline in the title must still be recognised as
    // the dashboard. Otherwise the Issues view would count this repository as needing attention
    // and healthy would be 1.
    input.repositories = { R("dashboard").issue(" dependency dashboard\n"),
                           R("checking").dependencies(R::dependencySummary(DependencyHealth::Checking)) };
    input.domainMode = DomainMode::Issues;
    StatusBarCounts result = counts(input);
    // The dashboard counts as an issue, yet the repository is healthy in the issues domain.
    QCOMPARE(result.issueAttention, 1);
    QCOMPARE(result.healthy, 2);
    // A check in progress is not a dependency problem, but it needs attention in that domain.
    QCOMPARE(result.dependencyAttention, 0);
    QCOMPARE(result.dependencyChecking, 1);
    input.domainMode = DomainMode::Dependencies;
    result = counts(input);
    // In the Dependencies view, the repository whose check is running needs attention even though
    // dependencyAttention is 0.
    QCOMPARE(result.attention, 1);

    // Attention 0: no attention pill anywhere, but the tooltip keeps its line.
    input.repositories = { R("clean") };
    const StatusBarContent bar = content(input);
    for (const StatusBarRow &row : bar.rows)
        QCOMPARE(row.healthGroup.size(), 1);
    // Splitting into lines makes this an exact line match, not a substring match.
    QVERIFY(bar.tooltip.split(QLatin1Char('\n')).contains(QStringLiteral("0 need attention")));
    // No check running: no checking pill and no line, whatever the checking count.
    input.repositories = { R("checking").dependencies(R::dependencySummary(DependencyHealth::Checking)) };
    // dependencyScanInProgress is false, so a repository in Checking state adds no checking line.
    // With no runners and no issue refresh time set, the detail group is empty.
    QVERIFY(!content(input).tooltip.contains(QStringLiteral("Checking")));
    QVERIFY(row(input, StatusBarVariant::Full).detailPills.isEmpty());
}

void TestStatusBarModel::failedIssueFetchCountsWhereTheIssuesViewCountsIt_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<qint64>("healthy");
    // One repository only, so attention is always 1 - healthy. The failure keeps it from being
    // healthy where issues count (Combined, Issues).
    QTest::newRow("combined") << DomainMode::Combined << qint64(0);
    QTest::newRow("issues") << DomainMode::Issues << qint64(0);
    QTest::newRow("git") << DomainMode::Git << qint64(1);
    QTest::newRow("dependencies") << DomainMode::Dependencies << qint64(1);
}

// A clean repository whose issue fetch failed (HTTP 502) is no healthy one wherever issues count,
// and it is in the issue count whatever the domain.
void TestStatusBarModel::failedIssueFetchCountsWhereTheIssuesViewCountsIt()
{
    QFETCH(DomainMode, domain);
    QFETCH(qint64, healthy);
    StatusBarInput input;
    input.domainMode = domain;
    GitRepository failed = R("failed");
    // The failure is given a message and an empty second argument.
    failed.setIssueFetchFailure(GitHubIssueFetchFailure::both(QStringLiteral("gh failed: HTTP 502"), {}));
    input.repositories = { failed };
    input.now = kNow;
    const StatusBarContent bar = content(input);
    QCOMPARE(bar.counts.healthy, healthy);
    QCOMPARE(bar.counts.attention, 1 - healthy);
    QCOMPARE(bar.counts.issueAttention, 1);
    // Checked by text because the issue pill must read "Issues 1" in the full row whatever the
    // domain.
    QVERIFY(texts(bar.row(StatusBarVariant::Full).domainGroup).contains(QStringLiteral("Issues 1")));
}

// Three repositories are used: "fetched" is clean, "awaited" is clean but its issues are awaited,
// and "awaited-dirty" is awaited and also has a change.
void TestStatusBarModel::issuesNotYetFetchedAreNeitherZeroNorHealthy_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<bool>("showIssues");
    QTest::addColumn<bool>("onGitHub");
    QTest::addColumn<qint64>("healthy");
    QTest::addColumn<qint64>("attention");
    QTest::addColumn<QStringList>("issuePills"); // full, reduced, compact
    // The three pill texts per state, in row order full, reduced, compact, matching the order of
    // bar.rows read below.
    const QStringList fetching { "Fetching issues\u2026", "Issues \u2026", "\u2026" };
    const QStringList none { "Issues 0", "Issues 0", "0" };
    const QStringList off { "Issues off", "Issues off", "off" };
    // In the Issues view only "fetched" is healthy. The two awaited repositories count neither as
    // healthy nor as needing attention.
    QTest::newRow("issues") << DomainMode::Issues << true << true << qint64(1) << qint64(0) << fetching;
    QTest::newRow("combined") << DomainMode::Combined << true << true << qint64(1) << qint64(1) << fetching;
    // Git ignores issues, so the clean awaited repository is healthy and the changed one needs
    // attention. The pill still says fetching.
    QTest::newRow("git") << DomainMode::Git << true << true << qint64(2) << qint64(1) << fetching;
    QTest::newRow("dependencies") << DomainMode::Dependencies << true << true << qint64(3) << qint64(0)
                                  << fetching;
    // Issues switched off: never fetched, so never a count; nothing is awaited, so they hold back
    // no health elsewhere, but the Issues view, whose subject is off, calls nothing healthy.
    QTest::newRow("issues, scanning off")
        << DomainMode::Issues << false << true << qint64(0) << qint64(0) << off;
    QTest::newRow("combined, scanning off")
        << DomainMode::Combined << false << true << qint64(2) << qint64(1) << off;
    QTest::newRow("git, scanning off") << DomainMode::Git << false << true << qint64(2) << qint64(1) << off;
    // Not on GitHub: nothing is awaited, so issues do not hold back health.
    QTest::newRow("issues, not on GitHub")
        << DomainMode::Issues << true << false << qint64(3) << qint64(0) << none;
}

// During the first issue fetch the issue count is not known: it is never shown as 0, and a
// repository whose lists are awaited is not called healthy where issues count.
void TestStatusBarModel::issuesNotYetFetchedAreNeitherZeroNorHealthy()
{
    QFETCH(DomainMode, domain);
    QFETCH(bool, showIssues);
    QFETCH(bool, onGitHub);
    QFETCH(qint64, healthy);
    QFETCH(qint64, attention);
    QFETCH(QStringList, issuePills);
    StatusBarInput input;
    input.domainMode = domain;
    input.showIssues = showIssues;
    input.now = kNow;
    GitRepository awaited = R("awaited");
    GitRepository awaitedDirty = R("awaited-dirty").changes({ "a.txt" });
    // Both flags are set on the two local repositories before they are placed into the input.
    for (GitRepository *repo : { &awaited, &awaitedDirty }) {
        repo->setIssuesNotYetFetched(true);
        repo->setGitHubOriginMissing(!onGitHub);
    }
    input.repositories = { R("fetched"), awaited, awaitedDirty };
    const StatusBarContent bar = content(input);
    QCOMPARE(bar.counts.healthy, healthy);
    QCOMPARE(bar.counts.attention, attention);
    QStringList shown;
    for (const StatusBarRow &row : bar.rows)
        shown.append(row.domainGroup.at(1).text);
    QCOMPARE(shown, issuePills);
    // The tooltip uses the full-row wording.
    QVERIFY(bar.tooltip.split(QLatin1Char('\n')).contains(issuePills.first()));
    // Where nothing was fetched, no pill calls anything healthy, not even "0 healthy".
    const bool offView = domain == DomainMode::Issues && !showIssues;
    QCOMPARE(bar.row(StatusBarVariant::Full).healthGroup.first().text,
             offView ? QStringLiteral("Issues off") : QStringLiteral("%1 healthy").arg(healthy));
    QCOMPARE(bar.tooltip.contains(QLatin1String(" healthy")), !offView);
}

void TestStatusBarModel::unknownDependencyStatesAreCountedApart_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<QStringList>("healthGroup"); // full row
    QTest::addColumn<QStringList>("compactHealthGroup");
    QTest::addColumn<QStringList>("tooltipStart");
    // One repository checked and up to date, three whose dependency state is unknown (an index
    // that could not be reached, a Yarn project), and one with a change.
    const QString deps = QStringLiteral("Deps 0 \u00b7 3 unknown");
    // In Dependencies, "checked" and "changed" are healthy, since a file change does not count
    // there. The three unknown repositories get their own pill, and the attention pill is dropped
    // because its count is 0, though the tooltip keeps that line.
    QTest::newRow("dependencies") << DomainMode::Dependencies << QStringList { "2 healthy", "3 unknown" }
                                  << QStringList { "2", "3" }
                                  << QStringList { "2 healthy", "0 need attention", "3 unknown",
                                                   "Git 1",     "Issues 0",         deps };
    // In Combined, "changed" needs attention, so the attention text uses the singular "needs".
    QTest::newRow("combined") << DomainMode::Combined
                              << QStringList { "1 healthy", "1 needs attention", "3 unknown" }
                              << QStringList { "1", "1", "3" }
                              << QStringList { "1 healthy", "1 needs attention", "3 unknown",
                                               "Git 1",     "Issues 0",          deps };
    // Where dependencies do not count, their state does not hold back health.
    QTest::newRow("git") << DomainMode::Git << QStringList { "4 healthy", "1 needs attention" }
                         << QStringList { "4", "1" }
                         << QStringList { "4 healthy", "1 needs attention", "Git 1", "Issues 0", deps };
}

// An unknown dependency state needs no attention, but it is no sign of health either: it is
// counted apart, as issue lists still being fetched are, and the Deps count does not stand alone.
void TestStatusBarModel::unknownDependencyStatesAreCountedApart()
{
    QFETCH(DomainMode, domain);
    QFETCH(QStringList, healthGroup);
    QFETCH(QStringList, compactHealthGroup);
    QFETCH(QStringList, tooltipStart);
    StatusBarInput input;
    input.domainMode = domain;
    input.now = kNow;
    const DependencySummary unknown = R::dependencySummary(DependencyHealth::Unknown);
    // One up-to-date repository, three with Unknown dependency health, and one with a file change.
    input.repositories = { R("checked").dependencies(R::dependencySummary(DependencyHealth::UpToDate)),
                           R("unreachable-index").dependencies(unknown), R("yarn").dependencies(unknown),
                           R("no-lockfile").dependencies(unknown), R("changed").changes({ "a.txt" }) };
    const StatusBarContent bar = content(input);
    QCOMPARE(bar.counts.dependencyUnknown, 3);
    QCOMPARE(bar.counts.dependencyAttention, 0);
    // Every repository falls into exactly one of healthy, attention or unknown, so the three add
    // up to five.
    QCOMPARE(bar.counts.healthy + bar.counts.attention + bar.counts.unknown, 5);
    QCOMPARE(texts(bar.row(StatusBarVariant::Full).healthGroup), healthGroup);
    QCOMPARE(texts(bar.row(StatusBarVariant::Compact).healthGroup), compactHealthGroup);
    QCOMPARE(bar.tooltip.split(QLatin1Char('\n')).mid(0, tooltipStart.size()), tooltipStart);
    // The full row's Deps pill has the same text as the last expected tooltip line.
    QCOMPARE(bar.row(StatusBarVariant::Full).domainGroup.at(2).text, tooltipStart.last());
    // The unknown pill is last in the health group and must not use the healthy green.
    if (bar.counts.unknown > 0) {
        const StatusPill pill = bar.row(StatusBarVariant::Full).healthGroup.last();
        QCOMPARE(pill.icon, QStringLiteral("questionmark.circle.fill"));
        QVERIFY(pill.color != StatusColor::Green);
    }
    // summaryLines gives one line made of the full health group joined with a middle dot.
    QCOMPARE(summaryLines(input, bar.counts), QStringList { healthGroup.join(QStringLiteral(" \u00b7 ")) });
}

void TestStatusBarModel::partialPictureSaysHowFarReadingHasGot_data()
{
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("configured");
    // Expected texts for full, reduced and compact. The list is empty when every configured
    // repository has been read, including 0 of 0.
    QTest::addColumn<QStringList>("readingPills"); // full, reduced, compact; none when all are read
    QTest::newRow("first picture") << qint64(
        23) << qint64(300) << QStringList { "Reading repositories\u2026 23/300", "Reading 23/300", "23/300" };
    QTest::newRow("nothing read yet")
        << qint64(0) << qint64(300)
        << QStringList { "Reading repositories\u2026 0/300", "Reading 0/300", "0/300" };
    QTest::newRow("one added in Settings")
        << qint64(7) << qint64(8) << QStringList { "Reading repositories\u2026 7/8", "Reading 7/8", "7/8" };
    QTest::newRow("all read") << qint64(300) << qint64(300) << QStringList();
    QTest::newRow("none configured") << qint64(0) << qint64(0) << QStringList();
}

// While the first scan publishes what it has so far, the counts are of a partial picture: every
// row, the tooltip and the tray's summary say how far reading has got, before the health counts.
void TestStatusBarModel::partialPictureSaysHowFarReadingHasGot()
{
    QFETCH(qint64, read);
    QFETCH(qint64, configured);
    QFETCH(QStringList, readingPills);
    // Git mode is used so that the counts are the fixture's 6 healthy and 1 needing attention, as
    // the final comparisons expect.
    StatusBarInput input = sevenRepositories();
    input.domainMode = DomainMode::Git;
    input.readRepositoryCount = read;
    input.configuredRepositoryCount = configured;
    const StatusBarContent bar = content(input);
    // isReading must agree with whether any reading pill is expected.
    QCOMPARE(isReading(input), !readingPills.isEmpty());
    QStringList firstPills;
    for (const StatusBarRow &row : bar.rows) {
        const StatusPill first = row.healthGroup.first();
        // The reading pill is told apart by its icon, the same one the checking pill uses, and it
        // must be blue.
        if (first.icon == QStringLiteral("clock.arrow.circlepath")) {
            QCOMPARE(first.color, StatusColor::Blue);
            firstPills.append(first.text);
        }
        // Two health pills (healthy and attention), plus the reading pill while reading.
        QCOMPARE(row.healthGroup.size(), 2 + (readingPills.isEmpty() ? 0 : 1));
    }
    QCOMPARE(firstPills, readingPills);
    const QStringList tooltipLines = bar.tooltip.split(QLatin1Char('\n'));
    const QStringList summary = summaryLines(input, bar.counts);
    if (readingPills.isEmpty()) {
        QCOMPARE(tooltipLines.first(), QStringLiteral("6 healthy"));
        QCOMPARE(summary, QStringList { "6 healthy \u00b7 1 needs attention" });
    } else {
        // While reading, the reading text comes before the health lines in the tooltip and also in
        // the summary.
        QCOMPARE(tooltipLines.mid(0, 2), (QStringList { readingPills.first(), "6 healthy" }));
        QCOMPARE(summary, (QStringList { readingPills.first(), "6 healthy \u00b7 1 needs attention" }));
    }
}

void TestStatusBarModel::dependencyTexts_data()
{
    QTest::addColumn<int>("attention");
    QTest::addColumn<int>("sync");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("reduced");
    QTest::addColumn<QString>("compact");
    // With a sync count of 0 the sync part is left out entirely, in every variant.
    QTest::newRow("no sync") << 3 << 0 << "Deps 3"
                             << "Deps 3"
                             << "3";
    QTest::newRow("sync") << 3 << 2 << "Deps 3 \u00b7 Sync 2"
                          << "Deps 3/2"
                          << "3/2";
    QTest::newRow("zero") << 0 << 0 << "Deps 0"
                          << "Deps 0"
                          << "0";
    // Large numbers are printed without thousands separators.
    QTest::newRow("large, no grouping") << 12345 << 1000 << "Deps 12345 \u00b7 Sync 1000"
                                        << "Deps 12345/1000"
                                        << "12345/1000";
}

void TestStatusBarModel::dependencyTexts()
{
    QFETCH(int, attention);
    QFETCH(int, sync);
    QFETCH(QString, full);
    QFETCH(QString, reduced);
    QFETCH(QString, compact);
    // Full, reduced and compact dependency texts, in that order.
    QCOMPARE(dependencyText(attention, sync), full);
    QCOMPARE(compactDependencyText(attention, sync), reduced);
    QCOMPARE(compactDependencyNumberText(attention, sync), compact);
}

void TestStatusBarModel::checkingText()
{
    // The arguments are the checking count, the completed count and the total. A total of 0 is
    // shown as /1.
    QCOMPARE(StatusBarModel::checkingText(0, 0, 0), QStringLiteral("Checking 0 \u00b7 0/1"));
    QCOMPARE(StatusBarModel::checkingText(2, 5, 9), QStringLiteral("Checking 2 \u00b7 5/9"));
    QCOMPARE(StatusBarModel::checkingText(1, 1, 1), QStringLiteral("Checking 1 \u00b7 1/1"));
}

void TestStatusBarModel::runnerText_data()
{
    QTest::addColumn<bool>("monitoring");
    QTest::addColumn<QList<bool>>("online");
    QTest::addColumn<QList<bool>>("busy");
    QTest::addColumn<QString>("expected"); // empty: absent
    // With monitoring off, no runner text appears even when runners exist.
    QTest::newRow("monitoring off") << false << QList<bool> { true } << QList<bool> { false } << QString();
    QTest::newRow("no runners") << true << QList<bool> {} << QList<bool> {} << QString();
    QTest::newRow("none busy") << true << QList<bool> { true, true, false }
                               << QList<bool> { false, false, false } << "Runners 2/3";
    // A busy runner that is offline still counts as busy, giving 1 busy and 2 of 3 online.
    QTest::newRow("busy offline runner counts")
        << true << QList<bool> { true, true, false } << QList<bool> { false, false, true }
        << "Runners 2/3 \u00b7 1 busy";
    // The busy suffix appears only when at least one runner is busy.
    QTest::newRow("all offline") << true << QList<bool> { false } << QList<bool> { false } << "Runners 0/1";
}

void TestStatusBarModel::runnerText()
{
    QFETCH(bool, monitoring);
    QFETCH(QList<bool>, online);
    QFETCH(QList<bool>, busy);
    QFETCH(QString, expected);
    StatusBarInput input;
    input.showRunnerMonitoring = monitoring;
    input.now = kNow;
    // Runner ids come from the loop index, so the first one is 0.
    for (qsizetype i = 0; i < online.size(); ++i)
        input.runners.append(runner(online.at(i), busy.at(i), int(i)));
    const StatusBarCounts c = counts(input);
    // value_or maps an absent text to the empty string, which is what the expected column uses for
    // "absent".
    const std::optional<QString> shown = shownRunnerText(input, c);
    QCOMPARE(shown.value_or(QString()), expected);

    const StatusBarContent bar = content(input);
    const QStringList fullPills = texts(bar.row(StatusBarVariant::Full).detailPills);
    if (expected.isEmpty()) {
        QVERIFY(fullPills.isEmpty());
        QVERIFY(!bar.tooltip.contains(QStringLiteral("Runners")));
    } else {
        QCOMPARE(fullPills, QStringList({ expected }));
        QVERIFY(bar.tooltip.split(QLatin1Char('\n')).contains(expected));
    }
    // Only the full variant shows runners.
    QVERIFY(bar.row(StatusBarVariant::Reduced).detailPills.isEmpty());
    QVERIFY(bar.row(StatusBarVariant::Compact).detailPills.isEmpty());
}

void TestStatusBarModel::issueRefreshOnlyWhileIssuesAreShown()
{
    StatusBarInput input = sevenRepositories();
    // Runners are cleared so that the detail group holds only the issue refresh pill.
    input.runners.clear();
    QVERIFY(issueRefreshTime(input) == input.lastIssueRefresh);
    QCOMPARE(texts(row(input, StatusBarVariant::Full).detailPills), QStringList({ "Issues 12m ago" }));
    // Never in the tooltip.
    QVERIFY(!tooltip(input).contains(QStringLiteral("12m")));

    // With issues hidden, there is neither a refresh time nor a pill, though lastIssueRefresh is
    // still set.
    input.showIssues = false;
    QVERIFY(!issueRefreshTime(input));
    QVERIFY(row(input, StatusBarVariant::Full).detailPills.isEmpty());

    input.showIssues = true;
    // Issues shown but never refreshed also gives no pill.
    input.lastIssueRefresh.reset();
    QVERIFY(row(input, StatusBarVariant::Full).detailPills.isEmpty());
}

void TestStatusBarModel::noLastScan()
{
    StatusBarInput input = sevenRepositories();
    input.lastScan.reset();
    const StatusBarContent bar = content(input);
    QVERIFY(!bar.row(StatusBarVariant::Full).lastScanText);
    QCOMPARE(bar.row(StatusBarVariant::Full).versionText.value_or(QString()), kVersion);
    QVERIFY(!bar.tooltip.contains(QStringLiteral("Last scan")));
    // With no last scan line, the version is the final tooltip line.
    QVERIFY(bar.tooltip.endsWith(kVersion));
}

void TestStatusBarModel::relativeAge_data()
{
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<QString>("expected");
    // A time in the future is clamped to 0s.
    QTest::newRow("in the future") << qint64(-90) << "0s ago";
    QTest::newRow("now") << qint64(0) << "0s ago";
    QTest::newRow("40 s") << qint64(40) << "40s ago";
    QTest::newRow("59 s") << qint64(59) << "59s ago";
    QTest::newRow("1 m") << qint64(60) << "1m ago";
    // Values are truncated, not rounded: 5 m 59 s gives 5m.
    QTest::newRow("5 m 59 s") << qint64(5 * 60 + 59) << "5m ago";
    QTest::newRow("59 m") << qint64(59 * 60 + 59) << "59m ago";
    QTest::newRow("1 h") << qint64(3600) << "1h ago";
    QTest::newRow("2 h 30 m") << qint64(2 * 3600 + 1800) << "2h ago";
    // 86399 s is one second short of a day, so it truncates to 23h.
    QTest::newRow("23 h") << qint64(86399) << "23h ago";
    QTest::newRow("1 d") << qint64(86400) << "1d ago";
    QTest::newRow("3 d") << qint64(3 * 86400 + 7200) << "3d ago";
    // Days are the largest unit; 400 days stays "400d".
    QTest::newRow("400 d") << qint64(400 * 86400) << "400d ago";
}

void TestStatusBarModel::relativeAge()
{
    QFETCH(qint64, ageSeconds);
    QFETCH(QString, expected);
    // then is ageSeconds before kNow, so a positive age lies in the past.
    const QDateTime then = kNow.addSecs(-ageSeconds);
    QCOMPARE(relativeAgeText(then, kNow), expected);
    QCOMPARE(lastScanText(then, kNow), QStringLiteral("Last scan: ") + expected);
    QCOMPARE(issueRefreshText(then, kNow), QStringLiteral("Issues ") + expected);
    // The zone of either side does not matter.
    QCOMPARE(relativeAgeText(then.toOffsetFromUtc(3 * 3600), kNow.toLocalTime()), expected);
}

void TestStatusBarModel::chooseVariant_data()
{
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("reduced");
    QTest::addColumn<int>("available");
    QTest::addColumn<StatusBarVariant>("expected");
    // The first two columns are the widths each variant needs, and the third is the available
    // width.
    QTest::newRow("full fits") << 800 << 500 << 900 << StatusBarVariant::Full;
    // The comparison is inclusive: Full is chosen when the available width is at least the full
    // width, Reduced when it is at least the reduced width, and Compact otherwise.
    QTest::newRow("full fits exactly") << 800 << 500 << 800 << StatusBarVariant::Full;
    QTest::newRow("reduced fits") << 800 << 500 << 799 << StatusBarVariant::Reduced;
    QTest::newRow("reduced fits exactly") << 800 << 500 << 500 << StatusBarVariant::Reduced;
    QTest::newRow("nothing fits") << 800 << 500 << 499 << StatusBarVariant::Compact;
    // With no width at all, Compact is the fallback.
    QTest::newRow("no width") << 800 << 500 << 0 << StatusBarVariant::Compact;
}

void TestStatusBarModel::chooseVariant()
{
    QFETCH(int, full);
    QFETCH(int, reduced);
    QFETCH(int, available);
    QFETCH(StatusBarVariant, expected);
    QCOMPARE(StatusBarModel::chooseVariant(full, reduced, available), expected);
}

QUORVANE_TEST_GUILESS_MAIN(TestStatusBarModel)

#include "tst_statusbarmodel.moc"
