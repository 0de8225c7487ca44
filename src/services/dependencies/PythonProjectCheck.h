#pragma once

#include "models/DependencyEcosystemResult.h"
#include "services/dependencies/ProjectCheckOutcome.h"

#include <QString>

namespace DependencyScanner {

// Checks one Python project (an absolute, standardised directory) of the repository, with the
// requirement files it read and whether the package index answered. Never fails: a failed check
// is reported inside the result. Blocks while its child processes run.
ProjectCheckOutcome checkPythonProject(const QString &repoPath, const QString &projectPath);

} // namespace DependencyScanner
