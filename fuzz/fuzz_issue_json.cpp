// `gh issue list --json …` and `gh pr list --json …` output.
#include "FuzzInput.h"
#include "services/github/GitHubIssueFetcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json = fuzzBytes(data, size);
    const QList<GitHubIssue> issues = GitHubIssueFetcher::parseIssuesJson(json);
    const QList<GitHubPullRequest> pullRequests = GitHubIssueFetcher::parsePullRequestsJson(json);
    // Both lists need the same three fields of each object.
    FUZZ_CHECK(issues.size() == pullRequests.size());
    return 0;
}
