#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubIssueFetchFailure.h"
#include "models/GitHubPullRequest.h"
#include "services/github/GitHubRepoScanResult.h"

#include <QList>

#include <optional>

class GitRepository;

// What a repository shows after an issue scan, list by list. A list that arrived replaces what is
// shown. A list that failed leaves what is shown (the bridge may have edited it since the last
// fetch); only an empty one takes the result's items. Either way it carries its failure, with the
// time of the items last fetched (the result's, else the one already shown). A skipped scan (no
// GitHub repository behind origin) leaves the lists and says so instead of any failure. Any
// result ends the wait for the first fetch.
class GitHubIssueResultMerge
{
public:
    struct Shown
    {
        QList<GitHubIssue> issues;
        QList<GitHubPullRequest> pullRequests;
        std::optional<GitHubIssueFetchFailure> failure;
        bool gitHubOriginMissing = false;
        bool notYetFetched = false;

        friend bool operator==(const Shown &, const Shown &) = default;
    };

    static Shown shownNow(const GitRepository &repository);
    static Shown merged(const GitRepository &repository, const GitHubRepoScanResult &result);
};
