#pragma once

#include "models/DependencyEcosystemResult.h"
#include "models/DependencySummary.h"
#include "services/dependencies/ProjectCheckOutcome.h"

#include <QString>

#include <functional>

class DependencyCache;
class ProjectMarkersCache;

namespace DependencyScanner {

// The summary a new repository snapshot shows until a real check has run: the last good summary
// when there is one, else one "checking" result per project. Starts no process.
DependencySummary initialSummary(const QString &path);

// Checks the repository's Node projects, then its Python projects, one child process after
// another, unless an unchanged repository has a good result of the last hour (a forced scan
// always checks). Every run's summary is stored and returned, failed projects included; one with
// errors, unknown results or an inconclusive check is checked again at the next scan. A file the
// checks depend on that changes while they run makes them run again (three runs at most), so a
// result is never stored for files it did not see. Blocking; call it off the main thread.
DependencySummary scan(const QString &path, bool forceRefresh);

// Drops the repository's cached summary and project markers, so its next scan looks at every
// project afresh. Safe on any thread.
void invalidateCache(const QString &path);

// What a scan uses besides the file system. An empty check or a null cache means the real one.
struct ScanSeams
{
    std::function<ProjectCheckOutcome(const QString &repoPath, const QString &projectPath)> nodeCheck;
    std::function<ProjectCheckOutcome(const QString &repoPath, const QString &projectPath)> pythonCheck;
    DependencyCache *cache = nullptr;
    ProjectMarkersCache *markersCache = nullptr;
};

// Tests and benchmarks: replaces the project checks and caches; ScanSeams{} restores the real ones.
void setScanSeamsForTesting(const ScanSeams &seams);

} // namespace DependencyScanner
