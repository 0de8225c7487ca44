#pragma once

#include "models/RepositoryRead.h"
#include "models/RepositoryReadProblem.h"
#include "services/core/GitCommand.h"

#include <QString>

// Works out why a configured path gave no snapshot, for the settings list and the status bar:
// from the file system first, then from what git says when asked for the path's HEAD.
class RepositoryReadDiagnosis
{
public:
    // `path` as scanned ("~" expanded). Blocking (a few quick git queries, none of which walks
    // the working tree or runs its hooks, each with `timeLimit` seconds); never on the main thread.
    static RepositoryReadProblem diagnose(const QString &path, double timeLimit = GitCommand::DefaultTimeout);

    // Why `read` of `path` gave no snapshot: its time-out when git ran out of time, else what
    // diagnose() finds. Blocking as diagnose().
    static RepositoryReadProblem problemOf(const QString &path, const RepositoryRead &read);

    // The problem git's standard error (run with LC_ALL=C) names.
    static RepositoryReadProblem fromGitError(const QString &path, const QString &standardError);
};
