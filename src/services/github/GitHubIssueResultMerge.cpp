/*
 * Works out what a repository shows after a scan result by applying one rule to each list, so
 * issues and pull requests arrive or fail independently.
 */
#include "services/github/GitHubIssueResultMerge.h"

#include "models/GitRepository.h"

namespace {

using ListFailure = std::optional<GitHubIssueFetchFailure::List>;

// Without a failure the fetched list replaces the shown one; with a failure, a non-empty shown
// list stays and the failure is copied into merged.
template<typename Item>
void mergeList(QList<Item> &shown, const QList<Item> &fetched, const ListFailure &failure,
               const ListFailure &previous, ListFailure &merged)
{
    if (!failure) {
        shown = fetched;
        return;
    }
    if (shown.isEmpty())
        shown = fetched;
    merged = failure;
    // A failure with no fetch time takes the time from the failure already shown, so repeated
    // failures keep the time of the last good fetch.
    if (!merged->lastFetchedAt && previous)
        merged->lastFetchedAt = previous->lastFetchedAt;
}

} // namespace

GitHubIssueResultMerge::Shown GitHubIssueResultMerge::shownNow(const GitRepository &repository)
{
    return { repository.issues(), repository.pullRequests(), repository.issueFetchFailure(),
             repository.gitHubOriginMissing(), repository.issuesNotYetFetched() };
}

GitHubIssueResultMerge::Shown GitHubIssueResultMerge::merged(const GitRepository &repository,
                                                             const GitHubRepoScanResult &result)
{
    Shown shown = shownNow(repository);
    shown.notYetFetched = false;
    if (result.isSkipped()) {
        shown.failure.reset();
        shown.gitHubOriginMissing = true;
        return shown;
    }
    shown.gitHubOriginMissing = false;
    // A missing failure becomes an empty one, so each list's failure is read the same way; merged
    // starts with neither list failed and is dropped when both lists arrived.
    const GitHubIssueFetchFailure failure = result.failure().value_or(GitHubIssueFetchFailure {});
    const GitHubIssueFetchFailure previous = shown.failure.value_or(GitHubIssueFetchFailure {});
    GitHubIssueFetchFailure merged;
    mergeList(shown.issues, result.data().issues, failure.issues, previous.issues, merged.issues);
    mergeList(shown.pullRequests, result.data().pullRequests, failure.pullRequests, previous.pullRequests,
              merged.pullRequests);
    if (merged.issues || merged.pullRequests)
        shown.failure = merged;
    else
        shown.failure.reset();
    return shown;
}
