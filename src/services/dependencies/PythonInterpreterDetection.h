#pragma once

#include <QString>

#include <optional>

namespace DependencyScanner {

// The interpreter of the project's own virtual environment (in the project directory, else the
// best one above it up to the repository root), or none: a system interpreter is never used.
// May run pip to choose between environments; call it off the main thread where it can block.
std::optional<QString> detectPythonExecutable(const QString &projectPath, const QString &repoPath);

// A virtualenv (.venv/ or venv/ with a pyvenv.cfg or a bin/python entry) whose interpreter is not
// an executable file, such as one whose link points at an interpreter that was removed.
struct BrokenPythonEnvironment
{
    QString environment; // relative to the project directory, with a trailing "/": ".venv/"
    QString problem; // "bin/python3 is missing", "bin/python is not executable"

    // "Virtualenv .venv/ has no working interpreter (bin/python3 is missing)."
    QString description() const;
};

// The nearest broken virtualenv, searched where detectPythonExecutable searches; meant for when
// that found none. Starts no process.
std::optional<BrokenPythonEnvironment> findBrokenPythonEnvironment(const QString &projectPath,
                                                                   const QString &repoPath);

} // namespace DependencyScanner
