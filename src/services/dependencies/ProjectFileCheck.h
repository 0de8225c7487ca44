#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether the files that a project's check and its package manager read can be read at all. A
// FIFO or a device in a manifest's place would hold a tool for good, or feed it without end, so
// a check runs no tool while one of them is unusable; its error names the file instead.
namespace DependencyScanner {

// The larger cap of lock files, which only the package managers read and which a big workspace
// can grow well past a hand-written manifest's.
constexpr qint64 lockFileLimit = 256 * 1024 * 1024;

// "pnpm-lock.yaml is not a regular file (a FIFO)" for the first of the Node files (package.json,
// .npmrc, pnpm-workspace.yaml, the lock files and the installers' records in node_modules) in the
// project directory and in the directory the tool runs in that exists but cannot be read; its name
// is shown relative to the project directory. None when all of them are fine or missing.
std::optional<QString> nodeProjectFileProblem(const QString &projectPath, const QString &toolDirectory);

// The same for the Python files (requirement files, pyproject.toml, setup.cfg, Pipfile, the lock
// files, .python-version and the environments' pyvenv.cfg) of the project directory.
std::optional<QString> pythonProjectFileProblem(const QString &projectPath);

} // namespace DependencyScanner
