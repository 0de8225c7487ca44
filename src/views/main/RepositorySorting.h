#pragma once

#include "models/GitRepository.h"
#include "views/main/MainViewModes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The six orders of the main view's repository list, as "a goes before b" rules over snapshots.
// Names compare with RepositoryFiltering::localizedCaseInsensitiveCompare; names that compare
// the same are not ordered, so a stable sort keeps their input order.
namespace RepositorySorting {

// Issue priority: pull requests × 1000 + real issues × 100 + dashboard issues.
qint64 issuePriorityScore(const GitRepository &repo);
// Most issues: real issues × 100 + pull requests × 10 + dashboard issues.
qint64 mostIssuesScore(const GitRepository &repo);

// An internet date-time without fractional seconds, as GitHub writes it:
// "2024-05-01T10:00:00Z" or with an offset "+02:00" ("+0200" is read too). Anything else,
// fractional seconds and missing zones included, gives none.
std::optional<QDateTime> parseInternetDateTime(const QString &text);

// The newest of the issue and pull-request dates (updatedAt when present, even if it is empty
// or unreadable, else createdAt); none when no item has a readable date.
std::optional<QDateTime> latestIssueActivityDate(const GitRepository &repo);

// a before b by name (ascending, ignoring case).
bool compareByName(const GitRepository &a, const GitRepository &b);
// Newest activity first, any activity before none; equal or both absent: by name.
bool compareRecentlyUpdated(const GitRepository &a, const GitRepository &b);
// Higher issue-priority score first; equal scores: compareRecentlyUpdated.
bool compareIssuePriority(const GitRepository &a, const GitRepository &b);
// Higher most-issues score first; equal scores: compareRecentlyUpdated.
bool compareMostIssues(const GitRepository &a, const GitRepository &b);

// Whether a goes before b in `sortMode`; Clean First and Dirty First judge attention in
// `domainMode`.
bool goesBefore(const GitRepository &a, const GitRepository &b, MainViewModes::SortMode sortMode,
                MainViewModes::DomainMode domainMode);

// A stable sort of `repos` by `sortMode`. Each repository's scores, dates and attention are
// worked out once, not per comparison.
QList<GitRepository> sortedRepos(const QList<GitRepository> &repos, MainViewModes::SortMode sortMode,
                                 MainViewModes::DomainMode domainMode);

} // namespace RepositorySorting
