/*
 * Sorts, filters, groups and counts runner rows for the runner table, working only from the lists
 * passed in. compare gives a three-way result for one column, and sortedRunners applies it to a
 * copy with the chosen direction and a name tiebreak. filteredSortedRunners sorts first and then
 * drops rows that fail the panel state's filters, so the rows it keeps stay in table order.
 * runnerHostSections takes such an ordered list and buckets it by host group, keeping the runner
 * order inside each bucket, then orders the buckets with hostGroupLessThan. The count functions
 * each scan the whole list they are given.
 */
#include "views/runners/RunnerTableOrder.h"

#include "views/common/LocalizedText.h"
#include "views/runners/RunnerRowTexts.h"

#include <algorithm>

namespace RunnerTableOrder {

namespace {

// Maps any int to -1, 0 or 1 using two bool comparisons; for example, -7 gives 0 - 1 = -1. Callers
// then see only those three values, whatever size of result the underlying comparer returns.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Three-way comparison in which a missing value sorts after every present one. (none, 3.0) gives
// 1, (3.0, none) gives -1, and two missing values tie at 0.
int compareNumbers(const std::optional<double> &x, const std::optional<double> &y)
{
    if (!x)
        return y ? 1 : 0;
    if (!y)
        return -1;
    if (*x < *y)
        return -1;
    if (*y < *x)
        return 1;
    return 0;
}

template<typename Predicate> int countIf(const QList<GitHubRunnerStatus> &runners, Predicate predicate)
{
    return int(std::count_if(runners.cbegin(), runners.cend(), predicate));
}

} // namespace

// Each text column goes through sign, so every branch returns -1, 0 or 1. The state column
// compares by rank difference: ranks 1 and 3 give sign(-2) = -1.
int compare(const GitHubRunnerStatus &a, const GitHubRunnerStatus &b, RunnerSortColumn column)
{
    switch (column) {
    case RunnerSortColumn::Runner:
        return sign(LocalizedText::compare(a.name(), b.name()));
    case RunnerSortColumn::Location:
        return sign(LocalizedText::compare(a.location(), b.location()));
    case RunnerSortColumn::Role:
        return sign(LocalizedText::compare(RunnerRowTexts::role(a), RunnerRowTexts::role(b)));
    case RunnerSortColumn::Labels:
        return sign(LocalizedText::compare(RunnerRowTexts::labelsText(a), RunnerRowTexts::labelsText(b)));
    case RunnerSortColumn::Activity:
        return sign(LocalizedText::compare(RunnerRowTexts::activityText(a), RunnerRowTexts::activityText(b)));
    case RunnerSortColumn::State:
        return sign(RunnerRowTexts::stateRank(a) - RunnerRowTexts::stateRank(b));
    case RunnerSortColumn::Cpu:
        return compareNumbers(a.cpuPercent(), b.cpuPercent());
    case RunnerSortColumn::Ram:
        return compareNumbers(a.ramMB(), b.ramMB());
    }
    // Reached only for a value outside the listed columns, and such runners tie.
    return 0;
}

QList<GitHubRunnerStatus> sortedRunners(const QList<GitHubRunnerStatus> &runners, RunnerSortColumn column,
                                        bool ascending)
{
    // The copy is sorted, so the caller's list keeps its order.
    QList<GitHubRunnerStatus> sorted = runners;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [column, ascending](const GitHubRunnerStatus &a, const GitHubRunnerStatus &b) {
                         // The direction flips only the column result. Ties always fall back to
                         // ascending name: sorting CPU descending with two runners at 40.0 still
                         // puts "a" before "b". Runners equal in both keep their input order
                         // because the sort is stable.
                         const int result = compare(a, b, column);
                         if (result != 0)
                             return ascending ? result < 0 : result > 0;
                         return LocalizedText::compare(a.name(), b.name()) < 0;
                     });
    return sorted;
}

// A strict ordering: rank decides first, and the title breaks only equal ranks.
bool hostGroupLessThan(const RunnerHostGroup &a, const RunnerHostGroup &b)
{
    if (a.sortRank() != b.sortRank())
        return a.sortRank() < b.sortRank();
    return LocalizedText::compare(a.title(), b.title()) < 0;
}

RunnerHostGroup hostGroup(const GitHubRunnerStatus &runner)
{
    return RunnerHostGroup::derive(runner.name(), runner.labels());
}

QList<RunnerHostGroup> availableHostGroups(const QList<GitHubRunnerStatus> &runners)
{
    QList<RunnerHostGroup> groups;
    for (const GitHubRunnerStatus &runner : runners) {
        const RunnerHostGroup group = hostGroup(runner);
        // Relies on RunnerHostGroup equality, so each group is kept once, at its first appearance.
        if (!groups.contains(group))
            groups.append(group);
    }
    // The stable sort keeps first-seen order among groups with equal rank and equal title.
    std::stable_sort(groups.begin(), groups.end(), hostGroupLessThan);
    return groups;
}

QList<GitHubRunnerStatus> filteredSortedRunners(const QList<GitHubRunnerStatus> &runners,
                                                const RunnerPanelState &state)
{
    QList<GitHubRunnerStatus> kept;
    for (const GitHubRunnerStatus &runner : sortedRunners(runners, state.sortColumn, state.sortAscending)) {
        // An empty host selection means no host filter. Otherwise the runner's host id must be one
        // of the selected ids. Each enabled flag then narrows further: busy-only plus deploy-only
        // keeps only runners that are both busy and deploy runners.
        if (!state.selectedHostIDs.isEmpty() && !state.selectedHostIDs.contains(hostGroup(runner).id()))
            continue;
        if (state.showBusyOnly && !runner.isBusyNow())
            continue;
        if (state.showOfflineOnly && !runner.isOfflineNow())
            continue;
        if (state.showDeployOnly && !RunnerRowTexts::isDeployRunner(runner))
            continue;
        kept.append(runner);
    }
    return kept;
}

QList<RunnerHostSection> runnerHostSections(const QList<GitHubRunnerStatus> &runners)
{
    QList<RunnerHostSection> sections;
    for (const GitHubRunnerStatus &runner : runners) {
        const RunnerHostGroup group = hostGroup(runner);
        // Linear search by group equality; a runner whose group is new opens a section holding
        // just that runner.
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&group](const RunnerHostSection &s) { return s.group == group; });
        if (section == sections.end())
            sections.append(RunnerHostSection { group, { runner } });
        else
            section->runners.append(runner);
    }
    // Stable, so sections with equal keys keep the order in which they first appeared. Runners
    // inside each section keep the order of the input.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const RunnerHostSection &a, const RunnerHostSection &b) {
                         return hostGroupLessThan(a.group, b.group);
                     });
    return sections;
}

// Counts over whatever list is passed in; nothing is filtered here.
int busyCount(const QList<GitHubRunnerStatus> &runners)
{
    return countIf(runners, [](const GitHubRunnerStatus &runner) { return runner.isBusyNow(); });
}

int onlineCount(const QList<GitHubRunnerStatus> &runners)
{
    return countIf(runners, [](const GitHubRunnerStatus &runner) { return runner.isOnlineNow(); });
}

int offlineCount(const QList<GitHubRunnerStatus> &runners)
{
    return countIf(runners, [](const GitHubRunnerStatus &runner) { return runner.isOfflineNow(); });
}

int deployCount(const QList<GitHubRunnerStatus> &runners)
{
    return countIf(runners, &RunnerRowTexts::isDeployRunner);
}

// Derives each runner's host group again on every call and compares only the id.
int hostCount(const QList<GitHubRunnerStatus> &runners, const QString &hostID)
{
    return countIf(runners,
                   [&hostID](const GitHubRunnerStatus &runner) { return hostGroup(runner).id() == hostID; });
}

} // namespace RunnerTableOrder
