#pragma once

#include "models/GitHubIssue.h"
#include "models/GitRepository.h"
#include "views/main/MainViewModes.h"

#include <QList>
#include <QString>

// What the main view lists: the filter, the search match and the needs-attention rule, as pure
// functions of repository snapshots. The status bar, the sort orders and the cards' default
// expansion share the needs-attention rule.
namespace RepositoryFiltering {

// The text operations the user can see the effect of. Both follow the current locale, ignore
// letter case and respect diacritics.
//
// Comparison: QCollator for QLocale() with case-insensitive strength; negative, 0 or positive.
int localizedCaseInsensitiveCompare(const QString &a, const QString &b);
// Containment: a case-folded substring search (Qt::CaseInsensitive) over both texts brought to
// Unicode normalization form C, so that canonically equivalent spellings match while a plain e
// never finds an e with an accent. An empty `query` is contained in no text. The text is used
// as given: a query of one blank finds every text with a blank.
bool localizedCaseInsensitiveContains(const QString &text, const QString &query);

// An issue titled "Dependency Dashboard" (blanks and line breaks at both ends ignored, letter
// case ignored): the dependency bot's tracking issue, which does not count as a real issue.
bool isDashboardIssue(const GitHubIssue &issue);
// The repository's issues without, respectively only, the dashboard issues; order kept.
QList<GitHubIssue> realIssueItems(const GitRepository &repo);
QList<GitHubIssue> dashboardIssueItems(const GitRepository &repo);

// In every domain: a read problem (the last scan could not read the repository).
// git: a configuration issue, not clean, a failed fetch, or ahead/behind/diverged.
// issues: a real issue, a pull request or a failed issue fetch.
// dependencies: actionable updates, constraints, errors, a needed sync, or still checking.
// combined: any of the git or dependency conditions, any issue (the dashboard included), a
// pull request or a failed issue fetch.
bool repoNeedsAttention(const GitRepository &repo, MainViewModes::DomainMode domainMode);

// Whether a repository that needs no attention in the domain is only thought so because part of
// its state is not known. An unknown state needs no attention, but it is no sign of order either.
enum class UnknownState {
    Known,
    // The dependency state could not be found out (dependencies, combined).
    CouldNotBeChecked,
    // The issue lists wait for their first fetch (issues, combined).
    NotYetChecked,
};
UnknownState unknownState(const GitRepository &repo, MainViewModes::DomainMode domainMode);

// The git rule alone, whatever the domain.
bool repoNeedsGitAttention(const GitRepository &repo);

// True when one of the searched texts contains `searchText`: the name, local branch names,
// remote branch names, every worktree's path and branch (main and bare included), tags, changed
// file paths (a renamed file's old one too), issue and pull-request titles and labels, and the package names
// of dependency updates. An empty search text matches nothing.
bool repoMatchesSearch(const GitRepository &repo, const QString &searchText);

// The displayed list: the filter (Needs: the repositories needing attention in the domain; All:
// every repository, except in the issues domain where only those with an issue, a pull request,
// a failed issue fetch or a read problem), then the search (skipped for an empty text; the text is not
// trimmed), then a stable sort by `sortMode` (RepositorySorting). Repositories the order does not separate
// keep the input order.
QList<GitRepository> filterAndSortRepos(const QList<GitRepository> &repos,
                                        MainViewModes::DomainMode domainMode,
                                        MainViewModes::FilterMode filterMode, const QString &searchText,
                                        MainViewModes::SortMode sortMode);

} // namespace RepositoryFiltering
