#pragma once

#include "models/GitHubRunnerStatus.h"
#include "models/RunnerHostGroup.h"
#include "views/runners/RunnerHostSection.h"
#include "views/runners/RunnerPanelState.h"
#include "views/runners/RunnerSortColumn.h"

#include <QList>

// The order, filtering and grouping of the runner table. Pure; nothing is cached, every call
// works from the runners it is given.
namespace RunnerTableOrder {

// How a stands to b in `column` before the direction is applied: negative, 0 or positive.
// Texts compare by the locale ignoring case; the state by rank; CPU and RAM by value, a
// missing value after every present one.
int compare(const GitHubRunnerStatus &a, const GitHubRunnerStatus &b, RunnerSortColumn column);
// A stable sort by `column` (reversed when descending); ties by name, always ascending.
QList<GitHubRunnerStatus> sortedRunners(const QList<GitHubRunnerStatus> &runners, RunnerSortColumn column,
                                        bool ascending);

// Lower rank first, then title by the locale ignoring case.
bool hostGroupLessThan(const RunnerHostGroup &a, const RunnerHostGroup &b);
RunnerHostGroup hostGroup(const GitHubRunnerStatus &runner);
// The host groups of all runners, each once, in host group order.
QList<RunnerHostGroup> availableHostGroups(const QList<GitHubRunnerStatus> &runners);
// The runners in table order that pass every filter of `state` (the hosts among themselves
// widen, the kinds of filter narrow).
QList<GitHubRunnerStatus> filteredSortedRunners(const QList<GitHubRunnerStatus> &runners,
                                                const RunnerPanelState &state);
// `runners` (already in table order) grouped by host, in host group order.
QList<RunnerHostSection> runnerHostSections(const QList<GitHubRunnerStatus> &runners);

// The chip values, always over all runners.
int busyCount(const QList<GitHubRunnerStatus> &runners);
int onlineCount(const QList<GitHubRunnerStatus> &runners);
int offlineCount(const QList<GitHubRunnerStatus> &runners);
int deployCount(const QList<GitHubRunnerStatus> &runners);
int hostCount(const QList<GitHubRunnerStatus> &runners, const QString &hostID);

} // namespace RunnerTableOrder
