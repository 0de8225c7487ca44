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

using ProjectCheck = std::function<ProjectCheckOutcome(const QString &, const QString &)>;

// Runs of the checks for one scan when files keep changing under them.
constexpr int maxCheckRuns = 3;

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
        current.pythonCheck ? current.pythonCheck : ProjectCheck(&checkPythonProject),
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

// What one run of all the repository's checks found.
struct CheckRun
{
    QList<DependencyEcosystemResult> results;
    QStringList filesRead;
    bool inconclusive = false;
};

// One check after another, never in parallel: each may run package managers for a while.
void runChecks(const QString &repoPath, const QStringList &projectPaths, const ProjectCheck &check,
               CheckRun &run)
{
    for (const QString &project : standardizedSorted(projectPaths)) {
        ProjectCheckOutcome outcome = check(repoPath, project);
        run.results.append(std::move(outcome.result));
        run.filesRead += outcome.filesRead;
        run.inconclusive = run.inconclusive || outcome.inconclusive;
    }
}

CheckRun runAllChecks(const QString &repoPath, const DependencyMarkers &markers, const Parts &p)
{
    CheckRun run;
    runChecks(repoPath, markers.nodeProjects, p.nodeCheck, run);
    runChecks(repoPath, markers.pythonProjects, p.pythonCheck, run);
    run.filesRead.removeDuplicates();
    run.filesRead.sort();
    return run;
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

    // The files the last checks read besides the fixed names: an edit to an included requirement
    // file changes the outcome as much as one to requirements.txt.
    QStringList watched = p.cache->filesRead(path);
    QString fingerprint = buildFingerprint(path, markers, watched);
    if (!forceRefresh) {
        if (std::optional<DependencySummary> cached = p.cache->cachedSummary(path, fingerprint))
            return *cached;
    }

    for (int runs = 1;; ++runs) {
        const QDateTime started = QDateTime::currentDateTimeUtc();
        const CheckRun run = runAllChecks(path, markers, p);
        const DependencySummary summary(run.results, QDateTime::currentDateTimeUtc());
        // Taken before the comparison, so that an edit in between shows at the next scan.
        const QString after = buildFingerprint(path, markers, run.filesRead);
        // A file first read by this run has no earlier token; its time tells whether it changed.
        QStringList firstRead = run.filesRead;
        firstRead.removeIf([&watched](const QString &file) { return watched.contains(file); });
        const bool changed
            = (run.filesRead == watched ? after : buildFingerprint(path, markers, watched)) != fingerprint
            || modifiedSince(firstRead, started);
        if (!changed || runs == maxCheckRuns) {
            // Still changing: under the fingerprint from before the run, which the next scan will
            // not match, so that it checks again.
            const QString storedFingerprint = changed ? fingerprint : after;
            // Stored even when every project failed: the card shows the failure rather than an
            // earlier good result, and a summary with errors is never fresh, so the next scan
            // checks again.
            p.cache->store(summary, path, storedFingerprint, { run.filesRead, run.inconclusive });
            return summary;
        }
        watched = run.filesRead;
        fingerprint = buildFingerprint(path, markers, watched);
    }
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
