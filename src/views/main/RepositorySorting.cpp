/*
 * Orders repositories for the main view's sort modes. makeKey computes, for each repository, only
 * the values the chosen SortMode compares: attention for Clean and Dirty First, or scores and
 * newest activity for the issue orders. keyGoesBefore then compares two such keys, falling back
 * from score to latest activity and finally to name. sortedRepos builds all keys first and
 * stable-sorts them, while goesBefore and the compare functions build both keys on every call.
 * Keys point at the repositories they came from, so those must outlive the comparison.
 */
#include "views/main/RepositorySorting.h"

#include "views/main/RepositoryFiltering.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <vector>

namespace RepositorySorting {

namespace {

using MainViewModes::DomainMode;
using MainViewModes::SortMode;

// Stands for an absent date: earlier than any date that parses.
constexpr qint64 distantPast = std::numeric_limits<qint64>::min();

// Everything one comparison needs, worked out once per repository.
struct SortKey
{
    // Points into the caller's list; sortedRepos copies through it after sorting, so that list
    // must stay alive and unchanged until then.
    const GitRepository *repo = nullptr;
    // Only the fields the sort mode compares are filled; the rest keep these defaults, which that
    // mode's comparison never reads.
    qint64 issuePriority = 0;
    qint64 mostIssues = 0;
    std::optional<qint64> latestActivity;
    bool needsAttention = false;
};

struct IssueCounts
{
    qint64 real = 0;
    qint64 dashboard = 0;
    qint64 pullRequests = 0;
};

// Every issue counts once, either as a dashboard issue or as a real one; pull requests are counted
// from their own list.
IssueCounts issueCounts(const GitRepository &repo)
{
    IssueCounts counts;
    for (const GitHubIssue &issue : repo.issues()) {
        if (RepositoryFiltering::isDashboardIssue(issue))
            ++counts.dashboard;
        else
            ++counts.real;
    }
    counts.pullRequests = repo.pullRequests().size();
    return counts;
}

std::optional<qint64> latestActivityMs(const GitRepository &repo)
{
    const std::optional<QDateTime> date = latestIssueActivityDate(repo);
    if (!date)
        return std::nullopt;
    return date->toMSecsSinceEpoch();
}

bool byName(const GitRepository &a, const GitRepository &b)
{
    return RepositoryFiltering::localizedCaseInsensitiveCompare(a.name(), b.name()) < 0;
}

// Two optionals are equal when both are absent or both hold the same milliseconds, so those ties
// go by name; otherwise an absent date becomes distantPast and sorts after every real date, e.g.
// 5000 ms goes before none.
bool recentlyUpdated(const SortKey &a, const SortKey &b)
{
    if (a.latestActivity == b.latestActivity)
        return byName(*a.repo, *b.repo);
    return a.latestActivity.value_or(distantPast) > b.latestActivity.value_or(distantPast);
}

bool byScore(qint64 scoreA, qint64 scoreB, const SortKey &a, const SortKey &b)
{
    if (scoreA != scoreB)
        return scoreA > scoreB;
    return recentlyUpdated(a, b);
}

// With attentionFirst true, a goes first exactly when a needs attention and b does not; with false
// (Clean First), a goes first when b needs attention and a does not. Equal flags fall back to the
// name.
bool byAttention(bool attentionFirst, const SortKey &a, const SortKey &b)
{
    if (a.needsAttention != b.needsAttention)
        return attentionFirst ? a.needsAttention : b.needsAttention;
    return byName(*a.repo, *b.repo);
}

// The Name case computes nothing; the three issue orders share one branch because IssuePriority
// and MostIssues break score ties by activity date.
SortKey makeKey(const GitRepository &repo, SortMode sortMode, DomainMode domainMode)
{
    SortKey key;
    key.repo = &repo;
    switch (sortMode) {
    case SortMode::Name:
        break;
    case SortMode::CleanFirst:
    case SortMode::DirtyFirst:
        key.needsAttention = RepositoryFiltering::repoNeedsAttention(repo, domainMode);
        break;
    case SortMode::IssuePriority:
    case SortMode::MostIssues:
    case SortMode::RecentlyUpdated:
        key.issuePriority = issuePriorityScore(repo);
        key.mostIssues = mostIssuesScore(repo);
        key.latestActivity = latestActivityMs(repo);
        break;
    }
    return key;
}

bool keyGoesBefore(const SortKey &a, const SortKey &b, SortMode sortMode)
{
    switch (sortMode) {
    case SortMode::Name:
        return byName(*a.repo, *b.repo);
    case SortMode::CleanFirst:
        return byAttention(false, a, b);
    case SortMode::DirtyFirst:
        return byAttention(true, a, b);
    case SortMode::IssuePriority:
        return byScore(a.issuePriority, b.issuePriority, a, b);
    case SortMode::MostIssues:
        return byScore(a.mostIssues, b.mostIssues, a, b);
    case SortMode::RecentlyUpdated:
        return recentlyUpdated(a, b);
    }
    // Reached only for a value outside the listed enumerators; then no key goes before another.
    return false;
}

} // namespace

qint64 issuePriorityScore(const GitRepository &repo)
{
    const IssueCounts counts = issueCounts(repo);
    // Pull requests weigh most: 2 pull requests, 3 real and 5 dashboard issues give 2000 + 300 + 5
    // = 2305.
    return counts.pullRequests * 1000 + counts.real * 100 + counts.dashboard;
}

qint64 mostIssuesScore(const GitRepository &repo)
{
    const IssueCounts counts = issueCounts(repo);
    // Real issues weigh most here: the same 2, 3 and 5 give 300 + 20 + 5 = 325.
    return counts.real * 100 + counts.pullRequests * 10 + counts.dashboard;
}

std::optional<QDateTime> parseInternetDateTime(const QString &text)
{
    // Qt::ISODate alone would also take fractional seconds, a missing zone or a bare date.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:Z|[+-]\d{2}:?\d{2})$)"));
    // The shape check runs first so that only second-precision stamps with a zone reach Qt's
    // parser.
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // Text of the right shape can still name an impossible date or time, such as month 13; Qt then
    // yields an invalid QDateTime.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> latestIssueActivityDate(const GitRepository &repo)
{
    std::optional<QDateTime> latest;
    // An item whose chosen text is empty or fails parseInternetDateTime adds nothing; only a
    // strictly newer date replaces latest, so the first of equal dates is kept.
    const auto consider = [&latest](const std::optional<QString> &updatedAt, const QString &createdAt) {
        const QString &text = updatedAt ? *updatedAt : createdAt;
        if (text.isEmpty())
            return;
        const std::optional<QDateTime> date = parseInternetDateTime(text);
        if (date && (!latest || *date > *latest))
            latest = date;
    };
    for (const GitHubIssue &issue : repo.issues())
        consider(issue.updatedAt(), issue.createdAt());
    for (const GitHubPullRequest &pullRequest : repo.pullRequests())
        consider(pullRequest.updatedAt(), pullRequest.createdAt());
    return latest;
}

bool compareByName(const GitRepository &a, const GitRepository &b)
{
    return byName(a, b);
}

bool compareRecentlyUpdated(const GitRepository &a, const GitRepository &b)
{
    // DomainMode only affects attention, which this mode never computes, so Git is passed as a
    // fixed value. Both keys, with their issue scans, are rebuilt on every call.
    return keyGoesBefore(makeKey(a, SortMode::RecentlyUpdated, DomainMode::Git),
                         makeKey(b, SortMode::RecentlyUpdated, DomainMode::Git), SortMode::RecentlyUpdated);
}

bool compareIssuePriority(const GitRepository &a, const GitRepository &b)
{
    return keyGoesBefore(makeKey(a, SortMode::IssuePriority, DomainMode::Git),
                         makeKey(b, SortMode::IssuePriority, DomainMode::Git), SortMode::IssuePriority);
}

bool compareMostIssues(const GitRepository &a, const GitRepository &b)
{
    return keyGoesBefore(makeKey(a, SortMode::MostIssues, DomainMode::Git),
                         makeKey(b, SortMode::MostIssues, DomainMode::Git), SortMode::MostIssues);
}

bool goesBefore(const GitRepository &a, const GitRepository &b, SortMode sortMode, DomainMode domainMode)
{
    return keyGoesBefore(makeKey(a, sortMode, domainMode), makeKey(b, sortMode, domainMode), sortMode);
}

QList<GitRepository> sortedRepos(const QList<GitRepository> &repos, SortMode sortMode, DomainMode domainMode)
{
    std::vector<SortKey> keys;
    keys.reserve(repos.size());
    for (const GitRepository &repo : repos)
        keys.push_back(makeKey(repo, sortMode, domainMode));
    // Stable so that repositories whose keys compare equal, such as names that compare the same,
    // keep their input order.
    std::stable_sort(keys.begin(), keys.end(), [sortMode](const SortKey &a, const SortKey &b) {
        return keyGoesBefore(a, b, sortMode);
    });
    QList<GitRepository> result;
    result.reserve(repos.size());
    // Copies each repository out through the key's pointer, which still refers into repos.
    for (const SortKey &key : keys)
        result.append(*key.repo);
    return result;
}

} // namespace RepositorySorting
