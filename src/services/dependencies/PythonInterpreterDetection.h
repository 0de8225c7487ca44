#pragma once

#include <QString>

#include <optional>

namespace DependencyScanner {

// The interpreter of the project's own virtual environment (in the project directory, else the
// best one above it up to the repository root), or none: a system interpreter is never used.
// May run pip to choose between environments; call it off the main thread where it can block.
std::optional<QString> detectPythonExecutable(const QString &projectPath, const QString &repoPath);

} // namespace DependencyScanner
