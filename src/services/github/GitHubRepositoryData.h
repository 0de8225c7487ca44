#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"

#include <QList>

// The open issues and pull requests of one repository, as an issue scan or the issue cache
// reports them.
struct GitHubRepositoryData
{
    QList<GitHubIssue> issues;
    QList<GitHubPullRequest> pullRequests;

    friend bool operator==(const GitHubRepositoryData &, const GitHubRepositoryData &) = default;
};
