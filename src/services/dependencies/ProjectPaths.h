#pragma once

#include <QString>

// How dependency results and fingerprints name a project, and how Python package names compare.
namespace DependencyScanner {

// The path made absolute and with "." and ".." segments resolved (no symbolic links followed).
QString standardizedProjectPath(const QString &path);

// "." for the repository root itself, the path below the root for a project inside it, else the
// standardised project path whole.
QString relativeProjectPath(const QString &projectPath, const QString &repoPath);

// Trimmed, lower-cased, every run of "-", "_" and "." replaced by one "-": the key of every
// Python package map.
QString normalizedPythonPackageName(const QString &name);

} // namespace DependencyScanner
