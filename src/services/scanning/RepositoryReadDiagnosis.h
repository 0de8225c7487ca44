#pragma once

#include "models/RepositoryReadProblem.h"

#include <QString>

// Works out why a configured path gave no snapshot, for the settings list and the status bar:
// from the file system first, then from what git says when asked for the path's HEAD.
class RepositoryReadDiagnosis
{
public:
    // `path` as scanned ("~" expanded). Blocking (at most two quick git queries, neither of which
    // walks the working tree or runs its hooks); never on the main thread.
    static RepositoryReadProblem diagnose(const QString &path);

    // The problem git's standard error (run with LC_ALL=C) names.
    static RepositoryReadProblem fromGitError(const QString &path, const QString &standardError);
};
