/*
 * Hands remote-URL parsing to GitHubRepositoryResolver; every other function ignores its
 * arguments, so scan always reports skipped and each cached lookup gives none.
 */
#include "services/GitHubScanner.h"

#include "services/github/GitHubRepositoryResolver.h"

namespace GitHubScanner {

std::optional<QString> parseOwnerRepo(const QString &remoteUrl)
{
    // Returns the resolver's result unchanged, so both accept the same URL forms.
    return GitHubRepositoryResolver::parseOwnerRepo(remoteUrl);
}

GitHubRepoScanResult scan(const QString &path, GitHubIssueRefreshPolicy policy)
{
    Q_UNUSED(path);
    Q_UNUSED(policy);
    return GitHubRepoScanResult::skipped();
}

std::optional<QDateTime> lastKnownIssueFetchDate(const QString &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<QList<GitHubIssue>> lastKnownIssues(const QString &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<QList<GitHubPullRequest>> lastKnownPullRequests(const QString &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

} // namespace GitHubScanner
