#pragma once

#include "models/DependencyEcosystemResult.h"
#include "services/dependencies/NodeCheckTiming.h"

#include <QString>

namespace DependencyScanner {

// Checks one Node project (an absolute, standardised directory) of the repository. Never fails:
// a failed check is reported inside the result. Blocks while its child processes run.
DependencyEcosystemResult scanNodeProject(const QString &repoPath, const QString &projectPath);
DependencyEcosystemResult scanNodeProject(const QString &repoPath, const QString &projectPath,
                                          const NodeCheckTiming &timing);

} // namespace DependencyScanner
