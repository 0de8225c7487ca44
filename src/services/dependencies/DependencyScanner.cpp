#include "services/dependencies/DependencyScanner.h"

#include "services/dependencies/ChangeFingerprint.h"
#include "services/dependencies/DependencyCache.h"
#include "services/dependencies/NodeManagerDetection.h"
#include "services/dependencies/NodeProjectCheck.h"
#include "services/dependencies/ProjectMarkersCache.h"
#include "services/dependencies/ProjectPaths.h"
#include "services/dependencies/PythonProjectCheck.h"

#include <QDateTime>

#include <algorithm>
#include <mutex>

namespace DependencyScanner {

namespace {

using ProjectCheck = std::function<DependencyEcosystemResult(const QString &, const QString &)>;

std::mutex seamsMutex;
ScanSeams seams;

// The seams as one scan sees them, with the real parts filled in.
struct Parts
{
    ProjectCheck nodeCheck;
    ProjectCheck pythonCheck;
    DependencyCache *cache;
    ProjectMarkersCache *markersCache;
};

Parts parts()
{
    ScanSeams current;
    {
        const std::lock_guard<std::mutex> lock(seamsMutex);
        current = seams;
    }
    // The shared caches are made (and the cache file read) outside the seams' lock.
    return Parts {
        current.nodeCheck ? current.nodeCheck
                          : ProjectCheck([](const QString &repoPath, const QString &projectPath) {
                                return scanNodeProject(repoPath, projectPath);
                            }),
        current.pythonCheck ? current.pythonCheck : ProjectCheck(&scanPythonProject),
        current.cache ? current.cache : &DependencyCache::shared(),
        current.markersCache ? current.markersCache : &ProjectMarkersCache::shared(),
    };
}

QStringList standardizedSorted(const QStringList &projectPaths)
{
    QStringList paths;
    paths.reserve(projectPaths.size());
    for (const QString &path : projectPaths)
        paths.append(standardizedProjectPath(path));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// One check after another, never in parallel: each may run package managers for a while.
QList<DependencyEcosystemResult> runChecks(const QString &repoPath, const QStringList &projectPaths,
                                           const ProjectCheck &check)
{
    QList<DependencyEcosystemResult> results;
    for (const QString &project : standardizedSorted(projectPaths))
        results.append(check(repoPath, project));
    return results;
}

QList<DependencyEcosystemResult> initialResults(const QString &repoPath, const QStringList &projectPaths,
                                                DependencyEcosystem ecosystem)
{
    QList<DependencyEcosystemResult> results;
    for (const QString &project : standardizedSorted(projectPaths)) {
        const QString manager
            = ecosystem == DependencyEcosystem::Node ? detectNodeManager(project) : QStringLiteral("pip");
        results.append(DependencyEcosystemResult(ecosystem, relativeProjectPath(project, repoPath), manager,
                                                 DependencyHealth::Checking, {}, std::nullopt));
    }
    return results;
}

} // namespace

DependencySummary initialSummary(const QString &path)
{
    const Parts p = parts();
    if (std::optional<DependencySummary> known = p.cache->lastKnownSummary(path, false))
        return *known;
    const DependencyMarkers markers = p.markersCache->markers(path);
    if (markers.isEmpty())
        return DependencySummary::notApplicable();
    return DependencySummary(initialResults(path, markers.nodeProjects, DependencyEcosystem::Node)
                                 + initialResults(path, markers.pythonProjects, DependencyEcosystem::Python),
                             std::nullopt);
}

DependencySummary scan(const QString &path, bool forceRefresh)
{
    const Parts p = parts();
    if (forceRefresh)
        p.markersCache->invalidate(path);
    const DependencyMarkers markers = p.markersCache->markers(path);
    if (markers.isEmpty())
        return DependencySummary::notApplicable();

    const QString fingerprint = buildFingerprint(path, markers);
    if (!forceRefresh) {
        if (std::optional<DependencySummary> cached = p.cache->cachedSummary(path, fingerprint))
            return *cached;
    }

    QList<DependencyEcosystemResult> results;
    if (!markers.nodeProjects.isEmpty())
        results += runChecks(path, markers.nodeProjects, p.nodeCheck);
    if (!markers.pythonProjects.isEmpty())
        results += runChecks(path, markers.pythonProjects, p.pythonCheck);
    const DependencySummary summary(results, QDateTime::currentDateTimeUtc());

    // Stored even when every project failed: the card shows the failure rather than an earlier
    // good result, and a summary with errors is never fresh, so the next scan checks again.
    p.cache->store(summary, path, fingerprint);
    return summary;
}

void invalidateCache(const QString &path)
{
    const Parts p = parts();
    p.cache->invalidate(path);
    p.markersCache->invalidate(path);
}

void setScanSeamsForTesting(const ScanSeams &replacement)
{
    const std::lock_guard<std::mutex> lock(seamsMutex);
    seams = replacement;
}

} // namespace DependencyScanner
