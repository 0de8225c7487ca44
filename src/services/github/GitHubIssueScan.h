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
// when the policy allows, otherwise fetches issues then pull requests and keeps each list that
// arrived in the cache. When a fetch fails the scan fails for that list alone, with gh's reason
// and the cache's last items of it and their time; the other list is current.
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
