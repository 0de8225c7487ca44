#pragma once

#include "services/dependencies/NodeOutdatedInvocation.h"

#include <QString>

namespace DependencyScanner {

// "pnpm", "npm", "yarn" or "bun" for a project directory, from its files alone: the
// package.json "packageManager" field, then its lock files, else "npm".
QString detectNodeManager(const QString &projectPath);

// The outdated report of a "pnpm" or "npm" project. `project` is the path relative to the
// repository root ("." for the root); a pnpm workspace member is reported from the root.
NodeOutdatedInvocation nodeOutdatedInvocation(const QString &manager, const QString &repoPath,
                                              const QString &projectPath, const QString &project);

} // namespace DependencyScanner
