#pragma once

#include "models/GitHubRunnerActivity.h"
#include "models/GitHubRunnerStatus.h"
#include "services/runners/RunnerCommands.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Finds the job each busy runner is running: per repository with busy runners (in plain text
// order), the first page of in-progress workflow runs (12), then each run's jobs until every busy
// runner of that repository has one. A job matches a runner when its status, lower-cased, is
// queued, in_progress, waiting or pending, and its runner id equals the runner's or its runner
// name equals the runner's exactly. Failures add one text each to `errors` and the lookup goes on.
class RunnerJobLookup
{
public:
    // Runner identity ("owner/repo#id") -> its job. `ghPath` is the gh the scan resolved.
    static QHash<QString, GitHubRunnerActivity> fetch(const QList<GitHubRunnerStatus> &runners,
                                                      const QString &ghPath,
                                                      const RunnerCommands::Runner &runner,
                                                      QStringList &errors);
};
