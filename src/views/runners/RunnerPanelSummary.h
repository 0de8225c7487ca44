#pragma once

#include "models/GitHubRunnerStatus.h"
#include "models/StatusColor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The panel header's values, from all runners of the monitor (never the filtered ones). Pure.
namespace RunnerPanelSummary {

// "3/4".
QString onlineBadgeValue(const QList<GitHubRunnerStatus> &runners);
// Green when there is a runner and every runner is online; otherwise orange.
StatusColor onlineBadgeColor(const QList<GitHubRunnerStatus> &runners);
// Orange with a busy runner; otherwise the secondary colour.
StatusColor busyBadgeColor(int busyCount);
// The busy runners' names in the monitor's order, joined with ", ".
QString busyRunnerNames(const QList<GitHubRunnerStatus> &runners);
// One error per line.
QString errorTooltip(const QStringList &errors);
// How often the runners are checked: "Checks every 10 sec", with the reason when the GitHub API
// budget stretched the configured interval.
QString refreshIntervalTooltip(qint64 seconds, bool stretched);
// What the panel says when it has no runner to show: its first error in words the user can act
// on; without errors, that the `scannedRepoCount` repositories have no self-hosted runners, or
// the configuration hint while no repository has been scanned.
QString emptyStateText(const QStringList &errors, int scannedRepoCount = 0);
// The errors that emptyStateText() does not state, one per line.
QString emptyStateTooltip(const QStringList &errors);
// The time since `since`, as a live relative time: "12 sec", "4 min, 2 sec", "1 hr, 5 min",
// "2 days, 3 hr". A moment in the future reads as "0 sec".
QString elapsedText(const QDateTime &since, const QDateTime &now);

} // namespace RunnerPanelSummary
