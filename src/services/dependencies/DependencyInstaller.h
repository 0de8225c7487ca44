#pragma once

#include <QString>

#include <optional>

// Install and sync plans for one project, and the two file lookups that the dependency checks
// share with them, so a check and the install after it make the same choice.
namespace DependencyInstaller {

// Whether the repository root holds pnpm-workspace.yaml or pnpm-lock.yaml (only the root counts).
bool isInsidePnpmWorkspace(const QString &repoPath);

// The first executable uv of ~/.local/bin, /opt/homebrew/bin, /usr/local/bin and /usr/bin; the
// search path is not consulted.
std::optional<QString> resolveUVExecutable();

} // namespace DependencyInstaller
