#pragma once

#include "models/GitHubRunnerStatus.h"

#include <QDateTime>
#include <QString>

// The texts of a runner table row, also what the table sorts and filters by. Pure.
namespace RunnerRowTexts {

// A label (lower-cased) containing "deploy", "release", "production" or "staging", or equal to
// "prod" or "stage".
bool isDeployRunner(const GitHubRunnerStatus &runner);
// A label (lower-cased) equal to "ci" or containing "build", "test", "check" or "lint".
bool isCIRunner(const GitHubRunnerStatus &runner);
// "CI+Deploy", "CI", "Deploy" or "-".
QString role(const GitHubRunnerStatus &runner);
// The non-empty labels joined with ", "; "-" when there are none.
QString labelsText(const GitHubRunnerStatus &runner);
// The labels text, or "No labels" for "-".
QString labelsTooltip(const GitHubRunnerStatus &runner);
// "-" when not busy now (a last-known runner included); the workflow and job ("CI • test"), the job alone, or
// "busy (details unavailable)".
QString activityText(const GitHubRunnerStatus &runner);
// The job's workflow, name, status, start and page on lines of their own.
QString activityTooltip(const GitHubRunnerStatus &runner);
// "12.3%" / "513 MB"; "-" when unknown.
QString cpuText(const GitHubRunnerStatus &runner);
QString ramText(const GitHubRunnerStatus &runner);
// A last-known runner's state: "last seen 14:32" on the day of `now`, "last seen 12 Dec" before.
QString lastSeenText(const GitHubRunnerStatus &runner, const QDateTime &now);
// Why the row is last known, with the full time it was last seen.
QString lastSeenTooltip(const GitHubRunnerStatus &runner);
// Offline or last known 0 (whatever busy says), idle 1, busy 2.
int stateRank(const GitHubRunnerStatus &runner);

} // namespace RunnerRowTexts
