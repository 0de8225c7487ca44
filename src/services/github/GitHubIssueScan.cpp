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

    std::optional<QList<GitHubIssue>> issues = m_fetcher.fetchIssues(*ownerRepo);
    std::optional<QList<GitHubPullRequest>> pullRequests = m_fetcher.fetchPullRequests(*ownerRepo);

    if (issues && pullRequests) {
        GitHubRepositoryData data { std::move(*issues), std::move(*pullRequests) };
        m_cache.store(data, path, m_clock());
        return GitHubRepoScanResult::success(std::move(data));
    }

    const QDateTime now = m_clock();
    std::optional<GitHubRepositoryData> cached = m_cache.freshData(path, now);
    if (!cached)
        return GitHubRepoScanResult::failed();
    if (!issues && !pullRequests)
        return GitHubRepoScanResult::success(std::move(*cached));

    // One half arrived: it replaces its cached counterpart, and the merged pair is renewed.
    GitHubRepositoryData merged { issues ? std::move(*issues) : cached->issues,
                                  pullRequests ? std::move(*pullRequests) : cached->pullRequests };
    m_cache.store(merged, path, now);
    return GitHubRepoScanResult::success(std::move(merged));
}
