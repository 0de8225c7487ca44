#pragma once

#include "models/GitRepository.h"
#include "services/github/GitHubRepositoryData.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The rules that turn a full scan's outcome into the next snapshot list. Repositories are
// keyed by their tilde-expanded path, compared as plain text. Pure apart from scan-log lines;
// callable from any thread.
namespace RepositoryRefreshSupport {

// Failure counts after one full scan: 0 for every configured path with a fresh snapshot, one
// more for each without. Paths no longer configured are forgotten; a path configured twice
// counts once.
QHash<QString, int> updatedConsecutiveScanFailures(const QHash<QString, int> &previousFailureCounts,
                                                   const QStringList &configuredPaths,
                                                   const QList<GitRepository> &scanned);

// The snapshot list after one full scan, sorted by name (localized, case-insensitive). Every
// fresh snapshot enters; a configured path whose scan failed keeps its previous snapshot after
// one failure, and after more only while its directory and ".git" exist and fewer than ten
// scans in a row have failed ("KEEPING SNAPSHOT" logged at the second failure, "DROPPING STALE
// SNAPSHOT" when it goes). One snapshot per path, also when a path is configured or scanned
// twice (the later fresh snapshot wins).
QList<GitRepository> mergeScanResults(const QList<GitRepository> &scanned, const QStringList &configuredPaths,
                                      const QHash<QString, GitRepository> &previousReposByPath,
                                      const QHash<QString, int> &consecutiveScanFailuresByPath);

// `repositories` in the list's order: by name, localized and case-insensitive; equal names keep
// their order.
QList<GitRepository> sortedByName(QList<GitRepository> repositories);

// Carries into fresh snapshots what a git scan does not produce. Empty issues (and,
// separately, empty pull requests) come from the previous snapshot when it has some, or from
// the issue cache only when there is no previous snapshot. A provisional dependency summary
// (not applicable or checking) gives way to a previous summary that is neither. Whether the
// issue lists still wait for their first fetch comes from the previous snapshot; without one,
// when `issueFetchAwaited` and neither the cache (a path it holds) nor a non-GitHub origin has
// an answer, they do. A placeholder counts as no previous snapshot. Order and everything else
// stay as they are.
QList<GitRepository> preserveAsyncData(QList<GitRepository> repositories,
                                       const QHash<QString, GitRepository> &previousReposByPath,
                                       const QHash<QString, GitHubRepositoryData> &cachedGitHubDataByPath,
                                       bool issueFetchAwaited = false);

// `repositories` once issues are switched on while they are shown: lists that nothing has
// answered yet (neither the cache, a path it holds, nor a failed fetch, a non-GitHub origin or
// lists already shown) wait for their first fetch. A placeholder waits for nothing.
QList<GitRepository>
awaitingFirstIssueFetch(QList<GitRepository> repositories,
                        const QHash<QString, GitHubRepositoryData> &cachedGitHubDataByPath);

} // namespace RepositoryRefreshSupport
