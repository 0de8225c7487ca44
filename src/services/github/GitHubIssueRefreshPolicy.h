#pragma once

#include <QDebug>
#include <QString>

// How an issue scan may use the per-repository issue cache.
enum class GitHubIssueRefreshPolicy {
    // Answer from a cached entry while it is fresh.
    UseCache,
    // Always fetch.
    ForceRefresh,
};

// "useCache" or "forceRefresh".
QString gitHubIssueRefreshPolicyName(GitHubIssueRefreshPolicy policy);

QDebug operator<<(QDebug debug, GitHubIssueRefreshPolicy policy);
