/*
 * Helpers the scanner uses when it publishes a scan: counting consecutive failures per configured
 * path, merging a scan's snapshots with earlier ones for paths the scan missed, sorting by name,
 * and carrying separately fetched data (issues, pull requests, dependency summaries) from previous
 * snapshots or a cache into new ones. updatedConsecutiveScanFailures() produces the counts that
 * mergeScanResults() reads to decide whether a missed path keeps its last snapshot. None of the
 * functions keeps state between calls.
 */
#include "services/scanning/RepositoryRefreshSupport.h"

#include "services/core/ScanLog.h"

#include <QCollator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// From the second consecutive failure on, a kept snapshot must still have its repository.
constexpr int keepThreshold = 2;
// A repository that still exists is given up after this many failures in a row.
constexpr int dropFailureCount = 10;

struct DropDecision
{
    bool shouldDrop = false;
    QString reason;
};

// Checked in order: a path that is gone or has lost its .git is dropped at once; otherwise the
// snapshot stays until the count reaches dropFailureCount. Example: 3 failures of an existing
// repository keep it, 10 drop it.
DropDecision shouldDropSnapshotAfterRepeatedFailures(const QString &path, int failureCount,
                                                     int firstFailureBeyondThreshold)
{
    if (!QFileInfo(path).isDir())
        return { true, QStringLiteral("path does not exist") };
    if (!QFileInfo::exists(path + QLatin1String("/.git")))
        return { true, QStringLiteral(".git is missing") };
    if (failureCount >= dropFailureCount) {
        return { true,
                 QLatin1String("repository scan failed ") + QString::number(failureCount)
                     + QLatin1String("x while path still exists") };
    }
    // The caller passes keepThreshold (2) and calls only at counts of 2 or more, so the keep line
    // is logged once per run of failures, at its second failure.
    if (failureCount == firstFailureBeyondThreshold) {
        ScanLog::write(QLatin1String("KEEPING SNAPSHOT at ") + path
                       + QLatin1String(": repeated scan failures but repository path still exists"));
    }
    return { false, QStringLiteral("repository path still exists") };
}

// The configured paths in order, each once.
QStringList uniquePaths(const QStringList &paths)
{
    QStringList unique;
    unique.reserve(paths.size());
    // The list keeps the order of first appearance; the set only answers whether a path was
    // already taken.
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (!seen.contains(path)) {
            seen.insert(path);
            unique.append(path);
        }
    }
    return unique;
}

} // namespace

namespace RepositoryRefreshSupport {

QHash<QString, int> updatedConsecutiveScanFailures(const QHash<QString, int> &previousFailureCounts,
                                                   const QStringList &configuredPaths,
                                                   const QList<GitRepository> &scanned)
{
    QSet<QString> scannedPaths;
    for (const GitRepository &repository : scanned)
        scannedPaths.insert(repository.path());

    // A path listed twice is still one repository and fails once per scan.
    QHash<QString, int> counts;
    for (const QString &path : uniquePaths(configuredPaths))
        counts.insert(path, scannedPaths.contains(path) ? 0 : previousFailureCounts.value(path, 0) + 1);
    return counts;
}

QList<GitRepository> mergeScanResults(const QList<GitRepository> &scanned, const QStringList &configuredPaths,
                                      const QHash<QString, GitRepository> &previousReposByPath,
                                      const QHash<QString, int> &consecutiveScanFailuresByPath)
{
    QList<GitRepository> result;
    QHash<QString, qsizetype> indexByPath;
    for (const GitRepository &repository : scanned) {
        const auto existing = indexByPath.constFind(repository.path());
        // A later entry for the same path replaces the earlier one in place, keeping its position.
        if (existing != indexByPath.constEnd()) {
            result[*existing] = repository;
        } else {
            indexByPath.insert(repository.path(), result.size());
            result.append(repository);
        }
    }

    // Only configured paths the scan did not return fall back to a previous snapshot; a path with
    // no previous snapshot gets no entry.
    for (const QString &path : uniquePaths(configuredPaths)) {
        if (indexByPath.contains(path))
            continue;
        const auto previous = previousReposByPath.constFind(path);
        if (previous == previousReposByPath.constEnd())
            continue;
        const auto count = consecutiveScanFailuresByPath.constFind(path);
        // With no count or a single failure, the previous snapshot is kept without checking the
        // file system.
        if (count != consecutiveScanFailuresByPath.constEnd() && *count >= keepThreshold) {
            const DropDecision decision
                = shouldDropSnapshotAfterRepeatedFailures(path, *count, keepThreshold);
            if (decision.shouldDrop) {
                ScanLog::write(QLatin1String("DROPPING STALE SNAPSHOT ") + previous->name()
                               + QLatin1String(": ") + QString::number(*count)
                               + QLatin1String(" consecutive scan failures at ") + path
                               + QString::fromUtf8(" \u2014 ") + decision.reason);
                continue;
            }
        }
        indexByPath.insert(path, result.size());
        result.append(*previous);
    }

    // Sorting comes last so that kept snapshots, appended after the scanned ones, move to their
    // place by name.
    return sortedByName(std::move(result));
}

QList<GitRepository> sortedByName(QList<GitRepository> repositories)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps repositories whose names compare equal under the collator in their
    // incoming order.
    std::stable_sort(repositories.begin(), repositories.end(),
                     [&collator](const GitRepository &a, const GitRepository &b) {
                         return collator.compare(a.name(), b.name()) < 0;
                     });
    return repositories;
}

QList<GitRepository> preserveAsyncData(QList<GitRepository> repositories,
                                       const QHash<QString, GitRepository> &previousReposByPath,
                                       const QHash<QString, GitHubRepositoryData> &cachedGitHubDataByPath,
                                       bool issueFetchAwaited)
{
    const auto isProvisional = [](DependencyHealth status) {
        return status == DependencyHealth::NotApplicable || status == DependencyHealth::Checking;
    };

    for (GitRepository &repository : repositories) {
        const auto previous = previousReposByPath.constFind(repository.path());
        // The stand-in for a repository that could not be read is no earlier state of it.
        const bool hasPrevious = previous != previousReposByPath.constEnd() && !previous->isPlaceholder();
        const auto cached = cachedGitHubDataByPath.constFind(repository.path());
        const bool hasCached = cached != cachedGitHubDataByPath.constEnd();

        // A known repository that had no issues keeps none; only a new one is seeded from the cache.
        if (repository.issues().isEmpty()) {
            if (hasPrevious) {
                if (!previous->issues().isEmpty())
                    repository.setIssues(previous->issues());
            } else if (hasCached && !cached->issues.isEmpty()) {
                repository.setIssues(cached->issues);
            }
        }
        if (repository.pullRequests().isEmpty()) {
            if (hasPrevious) {
                if (!previous->pullRequests().isEmpty())
                    repository.setPullRequests(previous->pullRequests());
            } else if (hasCached && !cached->pullRequests.isEmpty()) {
                repository.setPullRequests(cached->pullRequests);
            }
        }
        // A snapshot without a failure of its own takes the previous one's, which may itself be
        // none.
        if (hasPrevious && !repository.issueFetchFailure())
            repository.setIssueFetchFailure(previous->issueFetchFailure());
        // The missing-origin mark only goes from false to true here, so a previous mark persists.
        if (hasPrevious && previous->gitHubOriginMissing())
            repository.setGitHubOriginMissing(true);
        // Example: a new repository with no cache entry, scanned while an issue fetch is awaited,
        // is marked not yet fetched; a known one copies the previous flag; either way a missing
        // GitHub origin clears it.
        const bool notYetFetched = hasPrevious
            ? previous->issuesNotYetFetched()
            : issueFetchAwaited && !hasCached && !repository.isPlaceholder();
        repository.setIssuesNotYetFetched(notYetFetched && !repository.gitHubOriginMissing());
        // A new snapshot whose dependency status is still not applicable or checking takes the
        // previous summary when that one had settled.
        if (hasPrevious && isProvisional(repository.dependencySummary().status())
            && !isProvisional(previous->dependencySummary().status()))
            repository.setDependencySummary(previous->dependencySummary());
    }
    return repositories;
}

QList<GitRepository>
awaitingFirstIssueFetch(QList<GitRepository> repositories,
                        const QHash<QString, GitHubRepositoryData> &cachedGitHubDataByPath)
{
    for (GitRepository &repository : repositories) {
        // Each of these counts as an answer from the issue fetch or a reason none will come. Only
        // repositories with none of them get the flag set, and it is never cleared here.
        const bool answered = repository.isPlaceholder() || repository.gitHubOriginMissing()
            || repository.issueFetchFailure() || !repository.issues().isEmpty()
            || !repository.pullRequests().isEmpty() || cachedGitHubDataByPath.contains(repository.path());
        if (!answered)
            repository.setIssuesNotYetFetched(true);
    }
    return repositories;
}

} // namespace RepositoryRefreshSupport
