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
    QList<GitHubIssue> readableIssues;
    QList<GitHubPullRequest> readablePullRequests;
    std::optional<QList<GitHubIssue>> issues
        = m_fetcher.fetchIssues(*ownerRepo, &issuesFailure, &readableIssues);
    std::optional<QList<GitHubPullRequest>> pullRequests
        = m_fetcher.fetchPullRequests(*ownerRepo, &pullRequestsFailure, &readablePullRequests);

    // A list that arrived whole is the truth for its kind, empty or not, whatever happened to the
    // other; a list that did not arrive keeps its cached items and time.
    const QDateTime now = m_clock();
    m_cache.storeArrived(path, issues, pullRequests, now);
    if (issues && pullRequests)
        return GitHubRepoScanResult::success({ std::move(*issues), std::move(*pullRequests) });

    // A failed list shows what was last fetched of it, marked with when; without that, what could
    // be read of its answer.
    GitHubRepositoryData data;
    GitHubIssueFetchFailure failure;
    if (issues) {
        data.issues = std::move(*issues);
    } else {
        const std::optional<QList<GitHubIssue>> kept = m_cache.lastKnownIssues(path);
        data.issues = kept.value_or(readableIssues);
        failure.issues = { issuesFailure, kept ? m_cache.lastKnownIssuesFetchDate(path) : std::nullopt };
    }
    if (pullRequests) {
        data.pullRequests = std::move(*pullRequests);
    } else {
        const std::optional<QList<GitHubPullRequest>> kept = m_cache.lastKnownPullRequests(path);
        data.pullRequests = kept.value_or(readablePullRequests);
        failure.pullRequests
            = { pullRequestsFailure, kept ? m_cache.lastKnownPullRequestsFetchDate(path) : std::nullopt };
    }
    return GitHubRepoScanResult::failed(std::move(data), std::move(failure));
}
