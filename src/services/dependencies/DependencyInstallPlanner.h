#pragma once

#include "models/DependencyEcosystemResult.h"
#include "services/dependencies/DependencyInstallPlan.h"
#include "services/dependencies/DependencyInstallPlanError.h"
#include "services/dependencies/DependencyInstaller.h"

#include <QString>

#include <optional>
#include <variant>

// Turns one project's check result into the plan that brings its installed packages in line
// with its manifests and applies the updates that are neither blocked nor held back.
namespace DependencyInstaller {

using PlanResult = std::variant<DependencyInstallPlan, DependencyInstallPlanError>;

// The Python or the Node plan of `result`, for the project directory below `repoPath`. Reads a
// few files; for Python it chooses the interpreter, which may run pip, so call it off the main
// thread.
PlanResult plan(const DependencyEcosystemResult &result, const QString &repoPath);

// The repository root for an absent, empty or "." project, else the root joined with it.
QString absoluteProjectPath(const std::optional<QString> &project, const QString &repoPath);

// The plan of a Node project (manager pnpm, npm, yarn or bun; a nested project of a pnpm
// workspace is handled as pnpm).
PlanResult nodePlan(const DependencyEcosystemResult &result, const QString &repoPath,
                    const QString &projectPath);

// The plan of a Python project: its requirement files (or an editable install of its
// pyproject.toml) and an upgrade of the outdated packages found only in its virtualenv, held to
// the constraint files that the requirement files name; uv when
// installed, else the interpreter's pip.
PlanResult pythonPlan(const DependencyEcosystemResult &result, const QString &projectPath,
                      const QString &repoPath);

// npm's rules for package names (also those of old packages, which may hold capitals): at most
// 214 characters, URL-safe, optionally "@scope/"; no leading ".", "_" or "-".
bool isValidNpmPackageName(const QString &name);

} // namespace DependencyInstaller
