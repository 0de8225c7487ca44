/*
 * Decides, from repository snapshots alone, which repositories the main view lists and which state
 * each shows. repoNeedsAttention picks a rule per domain, built from repoNeedsGitAttention and the
 * local dependency rule; unknownState and filterAndSortRepos build on it. filterAndSortRepos
 * applies the filter mode, then repoMatchesSearch, and hands the survivors to RepositorySorting.
 * Text comparison and matching go through LocalizedText.
 */
#include "views/main/RepositoryFiltering.h"

#include "views/common/LocalizedText.h"
#include "views/main/RepositorySorting.h"

namespace RepositoryFiltering {

namespace {

using MainViewModes::DomainMode;
using MainViewModes::FilterMode;

// Shared by the Dependencies and Combined domains; Checking counts, so a repository whose
// dependency check is running stays under Needs while it runs.
bool dependencyNeedsAttention(const DependencySummary &summary)
{
    return summary.actionableUpdateCount() > 0 || summary.constraintCount() > 0 || summary.hasErrors()
        || summary.hasSyncNeeded() || summary.status() == DependencyHealth::Checking;
}

} // namespace

int localizedCaseInsensitiveCompare(const QString &a, const QString &b)
{
    return LocalizedText::compare(a, b);
}

bool localizedCaseInsensitiveContains(const QString &text, const QString &query)
{
    // Builds a new Matcher on each call; repoMatchesSearch builds one per repository and reuses it
    // for all texts.
    return LocalizedText::Matcher(query)(text);
}

// Matches when the collator rates the trimmed title equal to the fixed title: "dependency
// dashboard" followed by a line break counts, "Dependency Dashboard 2" does not.
bool isDashboardIssue(const GitHubIssue &issue)
{
    // QString::trimmed removes Unicode white space and line breaks at both ends only.
    return localizedCaseInsensitiveCompare(issue.title().trimmed(), QStringLiteral("Dependency Dashboard"))
        == 0;
}

QList<GitHubIssue> realIssueItems(const GitRepository &repo)
{
    // realIssueItems and dashboardIssueItems split issues() between them, so each issue lands in
    // exactly one of the two lists.
    QList<GitHubIssue> result;
    for (const GitHubIssue &issue : repo.issues()) {
        if (!isDashboardIssue(issue))
            result.append(issue);
    }
    return result;
}

QList<GitHubIssue> dashboardIssueItems(const GitRepository &repo)
{
    QList<GitHubIssue> result;
    for (const GitHubIssue &issue : repo.issues()) {
        if (isDashboardIssue(issue))
            result.append(issue);
    }
    return result;
}

bool repoNeedsGitAttention(const GitRepository &repo)
{
    // A failed fetch leaves the upstream state unknown.
    if (repo.gitConfigurationIssue().has_value() || !repo.isClean() || repo.fetchFailure())
        return true;
    // A clean repository with no fetch failure needs attention only when its branch is out of step
    // with its upstream or has lost it; no upstream or an unknown state does not count.
    switch (repo.syncStatus().kind()) {
    case GitSyncStatus::Kind::Ahead:
    case GitSyncStatus::Kind::Behind:
    case GitSyncStatus::Kind::Diverged:
    // The branch tracks something that was deleted: push it again or move on.
    case GitSyncStatus::Kind::UpstreamGone:
        return true;
    case GitSyncStatus::Kind::UpToDate:
    case GitSyncStatus::Kind::NoUpstream:
    case GitSyncStatus::Kind::Unknown:
        return false;
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

bool repoNeedsAttention(const GitRepository &repo, DomainMode domainMode)
{
    // Whatever the domain: nothing shown for it is current.
    if (repo.readProblem())
        return true;
    switch (domainMode) {
    case DomainMode::Git:
        return repoNeedsGitAttention(repo);
    case DomainMode::Issues:
        // A failed fetch needs the user: the lists may be out of date. A repository without a
        // GitHub origin is listed under All with that said, but there is nothing to act on.
        if (!repo.pullRequests().isEmpty() || repo.issueFetchFailure())
            return true;
        // Dashboard issues alone do not make a repository need attention in this domain.
        for (const GitHubIssue &issue : repo.issues()) {
            if (!isDashboardIssue(issue))
                return true;
        }
        return false;
    case DomainMode::Dependencies:
        return dependencyNeedsAttention(repo.dependencySummary());
    // Unlike Issues, any issue counts here, so a repository whose only issue is the dependency
    // dashboard needs attention under Combined but not under Issues.
    case DomainMode::Combined:
        return repoNeedsGitAttention(repo) || !repo.issues().isEmpty() || !repo.pullRequests().isEmpty()
            || repo.issueFetchFailure() || dependencyNeedsAttention(repo.dependencySummary());
    }
    return false;
}

UnknownState unknownState(const GitRepository &repo, DomainMode domainMode)
{
    // A repository that needs attention is always Known, so the unknown note appears only on
    // repositories that would otherwise look in order.
    if (repoNeedsAttention(repo, domainMode))
        return UnknownState::Known;
    const bool issuesUnknown = repo.issuesNotYetFetched();
    const bool dependenciesUnknown = repo.dependencySummary().status() == DependencyHealth::Unknown;
    switch (domainMode) {
    case DomainMode::Git:
        return UnknownState::Known;
    case DomainMode::Issues:
        return issuesUnknown ? UnknownState::NotYetChecked : UnknownState::Known;
    case DomainMode::Dependencies:
        return dependenciesUnknown ? UnknownState::CouldNotBeChecked : UnknownState::Known;
    case DomainMode::Combined:
        // When both parts are unknown, the dependency state wins: the result is CouldNotBeChecked,
        // not NotYetChecked.
        if (dependenciesUnknown)
            return UnknownState::CouldNotBeChecked;
        return issuesUnknown ? UnknownState::NotYetChecked : UnknownState::Known;
    }
    return UnknownState::Known;
}

bool repoMatchesSearch(const GitRepository &repo, const QString &searchText)
{
    const LocalizedText::Matcher matches(searchText);
    // An empty text matches nothing; filterAndSortRepos skips the search for one before it gets
    // here.
    if (searchText.isEmpty())
        return false;
    if (matches(repo.name()))
        return true;
    // Texts are tried one after another and the first match returns, so a name match skips every
    // list below.
    for (const GitBranch &branch : repo.branches()) {
        if (matches(branch.name()))
            return true;
    }
    if (matches.any(repo.remoteBranches()))
        return true;
    for (const GitWorktree &worktree : repo.worktrees()) {
        // A worktree without a branch is matched by its path only.
        if (matches(worktree.path()) || (worktree.branch() && matches(*worktree.branch())))
            return true;
    }
    if (matches.any(repo.tags()))
        return true;
    for (const FileChange &change : repo.uncommittedChanges()) {
        // A renamed file is found by either of its names.
        if (matches(change.filePath())
            || (!change.originalPath().isEmpty() && matches(change.originalPath())))
            return true;
    }
    for (const GitHubIssue &issue : repo.issues()) {
        if (matches(issue.title()) || matches.any(issue.labels()))
            return true;
    }
    for (const GitHubPullRequest &pullRequest : repo.pullRequests()) {
        if (matches(pullRequest.title()) || matches.any(pullRequest.labels()))
            return true;
    }
    for (const DependencyEcosystemResult &result : repo.dependencySummary().ecosystems()) {
        for (const DependencyUpdate &update : result.updates()) {
            if (matches(update.package()))
                return true;
        }
    }
    return false;
}

QList<GitRepository> filterAndSortRepos(const QList<GitRepository> &repos, DomainMode domainMode,
                                        FilterMode filterMode, const QString &searchText,
                                        MainViewModes::SortMode sortMode)
{
    QList<GitRepository> kept;
    kept.reserve(repos.size());
    for (const GitRepository &repo : repos) {
        bool passes = true;
        // Needs keeps only repositories that need attention in the current domain; under All, only
        // the Issues domain filters, and every other domain passes each repository.
        if (filterMode == FilterMode::Dirty)
            passes = repoNeedsAttention(repo, domainMode);
        else if (domainMode == DomainMode::Issues)
            // Lists still being fetched are shown loading, not left out as if empty.
            passes = !repo.issues().isEmpty() || !repo.pullRequests().isEmpty() || repo.issueFetchFailure()
                || repo.readProblem() || repo.gitHubOriginMissing() || repo.issuesNotYetFetched();
        // The search narrows only what the filter kept; an empty text skips it instead of removing
        // everything.
        if (passes && !searchText.isEmpty())
            passes = repoMatchesSearch(repo, searchText);
        if (passes)
            kept.append(repo);
    }
    // Sorting comes after filtering, so it works only on the repositories that are shown.
    return RepositorySorting::sortedRepos(kept, sortMode, domainMode);
}

} // namespace RepositoryFiltering
