#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"
#include "services/github/GitHubIssueRefreshPolicy.h"
#include "services/github/GitHubRepoScanResult.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace GitHubScanner {

// The "owner/repo" that a remote URL names on GitHub, or none; see
// GitHubRepositoryResolver::parseOwnerRepo.
std::optional<QString> parseOwnerRepo(const QString &remoteUrl);

// The open issues and pull requests of the repository at the path, through the process-wide
// issue cache (~/.config/quorvane/github-issues-cache.json). Blocking; call it off the main
// thread.
GitHubRepoScanResult scan(const QString &path, GitHubIssueRefreshPolicy policy);

// When the path's issues were last stored in the issue cache.
std::optional<QDateTime> lastKnownIssueFetchDate(const QString &path);
// The path's cached issues, whatever their age.
std::optional<QList<GitHubIssue>> lastKnownIssues(const QString &path);
// The path's cached pull requests, whatever their age.
std::optional<QList<GitHubPullRequest>> lastKnownPullRequests(const QString &path);

} // namespace GitHubScanner
