#pragma once

#include <QSet>
#include <QString>

// Directory and file names that the file watcher, repository discovery and the dependency
// project search never look into: dependency, build and cache folders and lock files.
namespace WatchExcludes {

// The 28 names, built once on first use.
const QSet<QString> &defaultExcludes();

} // namespace WatchExcludes
