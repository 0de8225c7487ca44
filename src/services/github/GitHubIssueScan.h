#pragma once

#include "services/github/GitHubIssueRefreshPolicy.h"
#include "services/github/GitHubRepoScanResult.h"

#include <QDateTime>
#include <QString>

#include <functional>

class GitHubRepositoryResolver;
class GitHubIssueFetcher;
class GitHubIssueCache;

// One repository's issue scan: resolves its GitHub repository, answers from a fresh cache entry
// when the policy allows, otherwise fetches issues then pull requests and keeps them in the cache.
// When one fetch fails a fresh entry stands in for the missing half; without one, or when both
// fail, the scan fails with gh's reason and the cache's last lists and their time.
// Blocking; call it off the main thread. Thread-safe as far as its parts are.
class GitHubIssueScan
{
public:
    using Clock = std::function<QDateTime()>;

    GitHubIssueScan(GitHubRepositoryResolver &resolver, GitHubIssueFetcher &fetcher, GitHubIssueCache &cache,
                    Clock clock = &QDateTime::currentDateTimeUtc);

    GitHubRepoScanResult scan(const QString &path, GitHubIssueRefreshPolicy policy);

private:
    GitHubRepositoryResolver &m_resolver;
    GitHubIssueFetcher &m_fetcher;
    GitHubIssueCache &m_cache;
    Clock m_clock;
};
