#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Finds the Node and Python projects of a repository working tree. Everything here reads the
// file system only, never fails (a failure gives an empty or default answer) and may run on any
// thread; paths are compared in the form standardizedProjectPath() gives.
namespace DependencyScanner {

// "package.json".
const QSet<QString> &nodeManifestNames();
// pyproject.toml, the two requirement files, Pipfile, poetry.lock and uv.lock.
const QSet<QString> &pythonManifestNames();
// The watcher's excluded names plus ".git": directories the walk never enters.
const QSet<QString> &discoveryExcludes();

// The directories below (and including) the repository root that hold one of the manifest
// names, standardised and sorted. Symbolic links are never followed, excluded directories never
// entered; below the root only a non-directory counts as a manifest.
QStringList discoverProjects(const QString &repoPath, const QSet<QString> &manifestNames);

// Keeps the root project and the projects that the root's pnpm-workspace.yaml lists (the last
// matching pattern decides), in input order. Without a workspace file or patterns, all stay.
QStringList filterNodeProjectsToWorkspacePackages(const QStringList &projectPaths, const QString &repoPath);

// The entries of the "packages:" list of the root's pnpm-workspace.yaml. Only the plain block
// form is understood; reading stops at the first line that is not an entry, comment or blank.
QStringList pnpmWorkspacePackagePatterns(const QString &repoPath);

// Matches a relative path against a workspace pattern, segment by segment: "*" is any run of
// characters within a segment, a whole "**" segment any number of segments.
bool globMatch(const QString &relativePath, const QString &pattern);
bool globMatch(const QStringList &pathParts, const QStringList &patternParts);

// The root's own modification time and that of each visible, not excluded first-level
// directory: changes when an entry is added, removed or renamed there.
QString structureFingerprint(const QString &repoPath);

} // namespace DependencyScanner
