#include "services/github/GitHubIssueScan.h"

#include "services/github/GitHubIssueCache.h"
#include "services/github/GitHubIssueFetcher.h"
#include "services/github/GitHubRepositoryResolver.h"

GitHubIssueScan::GitHubIssueScan(GitHubRepositoryResolver &resolver, GitHubIssueFetcher &fetcher,
                                 GitHubIssueCache &cache, Clock clock)
    : m_resolver(resolver)
    , m_fetcher(fetcher)
    , m_cache(cache)
    , m_clock(std::move(clock))
{ }

GitHubRepoScanResult GitHubIssueScan::scan(const QString &path, GitHubIssueRefreshPolicy policy)
{
    const std::optional<QString> ownerRepo = m_resolver.ownerRepo(path);
    if (!ownerRepo)
        return GitHubRepoScanResult::skipped();

    if (policy == GitHubIssueRefreshPolicy::UseCache) {
        if (std::optional<GitHubRepositoryData> cached = m_cache.freshData(path, m_clock()))
            return GitHubRepoScanResult::success(std::move(*cached));
    }

    QString issuesFailure;
    QString pullRequestsFailure;
    std::optional<QList<GitHubIssue>> issues = m_fetcher.fetchIssues(*ownerRepo, &issuesFailure);
    std::optional<QList<GitHubPullRequest>> pullRequests
        = m_fetcher.fetchPullRequests(*ownerRepo, &pullRequestsFailure);

    if (issues && pullRequests) {
        GitHubRepositoryData data { std::move(*issues), std::move(*pullRequests) };
        // Both lists came back whole: an empty pair means everything was closed.
        m_cache.store(data, path, m_clock(), GitHubIssueCache::Completeness::Complete);
        return GitHubRepoScanResult::success(std::move(data));
    }

    const QDateTime now = m_clock();
    if (issues || pullRequests) {
        // One half arrived: with a fresh entry for the other it replaces its cached counterpart,
        // and the merged pair is renewed.
        if (std::optional<GitHubRepositoryData> cached = m_cache.freshData(path, now)) {
            GitHubRepositoryData merged { issues ? std::move(*issues) : cached->issues,
                                          pullRequests ? std::move(*pullRequests) : cached->pullRequests };
            m_cache.store(merged, path, now);
            return GitHubRepoScanResult::success(std::move(merged));
        }
    }

    // Nothing current: the last lists stand, marked with when they were fetched.
    // The reason of a list that did not arrive: a first attempt that failed before its retry
    // succeeded leaves a reason behind too.
    const QString reason = !issues ? issuesFailure : pullRequestsFailure;
    const std::optional<QDateTime> fetchedAt = m_cache.lastKnownFetchDate(path);
    if (!fetchedAt)
        return GitHubRepoScanResult::failed(reason);
    return GitHubRepoScanResult::failed(
        reason,
        { m_cache.lastKnownIssues(path).value_or(QList<GitHubIssue> {}),
          m_cache.lastKnownPullRequests(path).value_or(QList<GitHubPullRequest> {}) },
        fetchedAt);
}
