#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"
#include "services/GitHubIssueRefreshPolicy.h"
#include "services/GitHubRepoScanResult.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace GitHubScanner {

// The "owner/repo" that a remote URL names on github.com, letter case as written, or none.
// Accepted forms: a URL with a scheme (https, http, ssh, git, git+ssh, ssh+git; user info and
// a port are allowed and skipped) and the scp-like form "[user@]github.com:owner/repo". The
// host must be github.com itself, compared without regard to case; "www.github.com", other
// hosts, hosts that merely end in "github.com" and local paths give none. A scp-like remote
// whose first path piece is all digits ("github.com:22/repo") reads as a host and port and
// gives none. The first two path pieces are owner and repository (extra pieces such as
// "tree/main" are ignored); only a trailing ".git" is taken off the repository.
std::optional<QString> parseOwnerRepo(const QString &remoteUrl);

// The open issues and pull requests of the repository at the path. Blocking; call it off the
// main thread. Reports skipped until the issue fetch lands.
GitHubRepoScanResult scan(const QString &path, GitHubIssueRefreshPolicy policy);

// When the path's issues were last fetched; the issue cache fills this in later.
std::optional<QDateTime> lastKnownIssueFetchDate(const QString &path);
// The path's cached issues, whatever their age; the issue cache fills this in later.
std::optional<QList<GitHubIssue>> lastKnownIssues(const QString &path);
// The path's cached pull requests, whatever their age; the issue cache fills this in later.
std::optional<QList<GitHubPullRequest>> lastKnownPullRequests(const QString &path);

} // namespace GitHubScanner
