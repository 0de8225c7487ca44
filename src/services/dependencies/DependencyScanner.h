#pragma once

#include "models/DependencySummary.h"

#include <QString>

namespace DependencyScanner {

// The summary to show before the repository's dependency check has run; the dependency
// cache and project search fill this in later.
DependencySummary initialSummary(const QString &path);

// Checks the repository's Node and Python projects. Blocking; call it off the main thread.
// Reports not applicable until the project checks land.
DependencySummary scan(const QString &path, bool forceRefresh);

// Drops the repository's cached summary and project markers, so its next scan looks at every
// project afresh. Waits for the cache; safe on any thread.
void invalidateCache(const QString &path);

} // namespace DependencyScanner
