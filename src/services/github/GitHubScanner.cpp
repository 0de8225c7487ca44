/*
 * Free functions that forward to one lazily built set of shared objects: a gh client, a fetcher
 * over it, an issue cache, and an issue scan that uses the process-wide repository resolver with
 * that fetcher and cache. Scans and the last-known lookups therefore read and write the same
 * cache.
 */
#include "services/github/GitHubScanner.h"

#include "services/github/GitHubCliClient.h"
#include "services/github/GitHubIssueCache.h"
#include "services/github/GitHubIssueFetcher.h"
#include "services/github/GitHubIssueScan.h"
#include "services/github/GitHubRepositoryResolver.h"

namespace {

// The process-wide parts, built on first use so that they see the home directory of that moment.
struct SharedIssueScan
{
    GitHubCliClient client;
    // Members are built in declaration order, so the client exists before the fetcher is given it,
    // and the fetcher and cache exist before the scan is given them; reordering these lines would
    // pass on members not yet built.
    GitHubIssueFetcher fetcher { client };
    GitHubIssueCache cache;
    GitHubIssueScan scan { GitHubRepositoryResolver::shared(), fetcher, cache };
};

SharedIssueScan &shared()
{
    // A function-local static is built once on the first call, with thread-safe initialisation
    // under C++ rules, and lives until the process exits.
    static SharedIssueScan instance;
    return instance;
}

} // namespace

namespace GitHubScanner {

std::optional<QString> parseOwnerRepo(const QString &remoteUrl)
{
    return GitHubRepositoryResolver::parseOwnerRepo(remoteUrl);
}

GitHubRepoScanResult scan(const QString &path, GitHubIssueRefreshPolicy policy)
{
    return shared().scan.scan(path, policy);
}

std::optional<QDateTime> lastKnownIssueFetchDate(const QString &path)
{
    return shared().cache.lastKnownFetchDate(path);
}

std::optional<QList<GitHubIssue>> lastKnownIssues(const QString &path)
{
    return shared().cache.lastKnownIssues(path);
}

std::optional<QList<GitHubPullRequest>> lastKnownPullRequests(const QString &path)
{
    return shared().cache.lastKnownPullRequests(path);
}

} // namespace GitHubScanner
