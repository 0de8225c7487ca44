#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Finds git repositories below a set of directories by reading directory entries only; no git
// command runs. Safe on any thread: it keeps no state between calls.
namespace RepositoryDiscovery {

// Directory names never entered: the watcher's exclude list plus ".git".
const QSet<QString> &discoveryTraversalExcludes();

// Expands "~" / "~user", makes the path absolute against the current directory and removes
// ".", ".." and repeated or trailing slashes (lexically; symbolic links are not resolved).
QString normalizePath(const QString &path);

// Walks below each scan directory, depth first, without following symbolic links. A directory
// holding a ".git" file or directory is a repository and is not entered; hidden and excluded
// names are not entered; ignore paths skip themselves and everything below them (whole path
// components). Returns absolute normalised paths, one per repository however many scan
// directories lead to it (the first path found is kept), sorted by code point.
QStringList discoverRepos(const QStringList &scanDirectories, const QStringList &ignorePaths);

// The scan directories, normalised, that name no directory (nothing there, or a file), in the
// order given, each once; a walk finds nothing in them.
QStringList missingDirectories(const QStringList &scanDirectories);

} // namespace RepositoryDiscovery
