#pragma once

#include "models/DependencyEcosystemResult.h"

#include <QString>

namespace DependencyScanner {

// Checks one Python project (an absolute, standardised directory) of the repository. Never fails:
// a failed check is reported inside the result. Blocks while its child processes run.
DependencyEcosystemResult scanPythonProject(const QString &repoPath, const QString &projectPath);

} // namespace DependencyScanner
