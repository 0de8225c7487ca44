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

struct Discovery
{
    // Absolute normalised paths, one per repository however many scan directories lead to it
    // (the first path found is kept), sorted by code point.
    QStringList repositories;
    // The scan directories and folders below them that the walk could not open because this
    // user may not read them (nor anything below them): absolute, normalised, each once, sorted
    // by code point.
    QStringList unreadableDirectories;
};

// Walks below each scan directory, depth first, without following symbolic links. A directory
// holding a ".git" file or directory is a repository and is not entered; hidden and excluded
// names are not entered; ignore paths skip themselves and everything below them (whole path
// components).
Discovery discover(const QStringList &scanDirectories, const QStringList &ignorePaths);
// discover()'s repositories.
QStringList discoverRepos(const QStringList &scanDirectories, const QStringList &ignorePaths);

// The scan directories, normalised, that name no directory (nothing there, or a file), in the
// order given, each once; a walk finds nothing in them. One behind a folder closed to this user
// is not missing: the walk names it among the unreadable directories.
QStringList missingDirectories(const QStringList &scanDirectories);

// "Permission denied: ~/x cannot be read", for one of the unreadable directories.
QString unreadableDirectoryText(const QString &directory);

} // namespace RepositoryDiscovery
