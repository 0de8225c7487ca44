#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"
#include "models/GitRepository.h"
#include "services/github/GitHubBridgeEvent.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a bridge event changes in a repository's shown issues and pull requests at once, before
// the refresh it also asks for fetches them again. Pure; any thread.
class BridgeEventEdit
{
public:
    // The paths of `repositories` with `repoFullName` ("owner/repo", any case) among their
    // GitHub remotes.
    static QStringList pathsMatchingGitHubRepo(const QString &repoFullName,
                                               const QList<GitRepository> &repositories);

    // `repo`'s lists with the event's issue or pull request put first (opened, edited, ...
    // while open) or taken out (closed, deleted, or no longer open); none when the event is of
    // no kind that changes them or lacks what an entry needs.
    static std::optional<BridgeEventEdit> of(const GitHubBridgeEvent &event, const GitRepository &repo);

    QList<GitHubIssue> issues;
    QList<GitHubPullRequest> pullRequests;
    // Whether the event was about an issue, not a pull request.
    bool isIssue = false;
};
