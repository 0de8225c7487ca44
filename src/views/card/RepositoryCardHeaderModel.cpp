/*
 * Computes, as plain values, everything a repository card header shows, from the repository, the
 * card's options, progress and actions. headerContent is the entry point. It derives the refresh
 * scope from the options and uses it to choose the spinner, the refresh button and its tooltip. It
 * then fills in the status mark, summary parts, sync button and badges through the helpers here.
 * The other functions each answer one question from the same inputs and can be called on their
 * own.
 */
#include "views/card/RepositoryCardHeaderModel.h"

#include "models/GitReferenceVisibility.h"
#include "models/GitRepository.h"
#include "models/GitSyncStatus.h"

namespace RepositoryCardHeaderModel {

namespace {

// An icon name and colour that replace the repository's own green check.
struct StatusMark
{
    QString icon;
    StatusColor color;
};

// What the header shows in place of the green check for a dependency state that is not plainly
// fine: the warning of other attention states for what needs the user, and the project rows'
// marks for a state not known (yet). None where the check may stand.
std::optional<StatusMark> dependencyStatusMark(DependencyHealth status)
{
    // Example: Checking gives a blue clock and Unknown a grey question mark. UpdatesAvailable
    // falls through to the orange triangle, and UpToDate keeps the check.
    switch (status) {
    case DependencyHealth::UpToDate:
    case DependencyHealth::NotApplicable:
        return std::nullopt;
    case DependencyHealth::Checking:
        return StatusMark { QStringLiteral("clock.fill"), StatusColor::Blue };
    case DependencyHealth::Unknown:
        return StatusMark { QStringLiteral("questionmark.circle.fill"), StatusColor::Gray };
    case DependencyHealth::SyncNeeded:
    case DependencyHealth::Constraints:
    case DependencyHealth::UpdatesAvailable:
    case DependencyHealth::Error:
        break;
    }
    return StatusMark { QStringLiteral("exclamationmark.triangle.fill"), StatusColor::Orange };
}

// The green check says the repository is in order in every respect the domain shows. Where
// issues count, a failed fetch warns and lists not fetched yet wait; where dependencies are
// shown, their state picks the mark. A git state that already says something is left alone.
std::optional<StatusMark> markInPlaceOfCheck(const GitRepository &repository,
                                             const RepositoryCardOptions &options)
{
    // Issues count when the card shows issues only, or shows both git and dependency details.
    const bool issuesCount
        = options.showIssuesOnly || (options.showGitDetails && options.showDependencyDetails);
    // A fetch failure is tested before not-yet-fetched, so a failure always shows the warning.
    // Both come ahead of the dependency mark.
    if (issuesCount && repository.issueFetchFailure())
        return StatusMark { QStringLiteral("exclamationmark.triangle.fill"), StatusColor::Orange };
    if (issuesCount && repository.issuesNotYetFetched())
        return StatusMark { QStringLiteral("clock.fill"), StatusColor::Blue };
    // A placeholder repository skips the dependency mark and keeps the check.
    if (options.showDependencyDetails && !repository.isPlaceholder())
        return dependencyStatusMark(repository.dependencySummary().status());
    return std::nullopt;
}

} // namespace

RefreshScope refreshScope(const RepositoryCardOptions &options)
{
    // Example: git and dependency details without issues-only give All, and git details with
    // issues-only give Git. Issues-only with dependency details but no git details matches none of
    // the tests and ends at Git.
    if (options.showGitDetails && options.showDependencyDetails && !options.showIssuesOnly)
        return RefreshScope::All;
    if (options.showGitDetails)
        return RefreshScope::Git;
    if (options.showIssuesOnly && !options.showDependencyDetails)
        return RefreshScope::Issues;
    if (options.showDependencyDetails && !options.showIssuesOnly)
        return RefreshScope::Dependencies;
    return RefreshScope::Git;
}

QString refreshTooltip(RefreshScope scope)
{
    // Git has no case of its own: it breaks to the fallback at the end, which also covers any
    // value outside the enum. The three switches below follow the same pattern.
    switch (scope) {
    case RefreshScope::All:
        return QStringLiteral("Refresh git, issues, and dependencies for this repository");
    case RefreshScope::Git:
        break;
    case RefreshScope::Issues:
        return QStringLiteral("Reload issues and pull requests");
    case RefreshScope::Dependencies:
        return QStringLiteral("Refresh dependencies for this repository");
    }
    return QStringLiteral("Refresh git data for this repository");
}

QString syncTooltip()
{
    return QStringLiteral("Fetch remote changes and fast-forward this repository");
}

bool headerRefreshInProgress(RefreshScope scope, const RepositoryCardProgress &progress)
{
    switch (scope) {
    case RefreshScope::All:
        // With All, the spinner shows while any one of the three reloads runs.
        return progress.gitReloadInProgress || progress.issueReloadInProgress
            || progress.dependencyReloadInProgress;
    case RefreshScope::Git:
        break;
    case RefreshScope::Issues:
        return progress.issueReloadInProgress;
    case RefreshScope::Dependencies:
        return progress.dependencyReloadInProgress;
    }
    return progress.gitReloadInProgress;
}

bool headerHasRefreshAction(RefreshScope scope, const RepositoryCardActions &actions)
{
    switch (scope) {
    case RefreshScope::All:
        // With All, one present action is enough for the button; refreshFromHeader skips the
        // absent ones.
        return actions.onRefreshGit || actions.onRefreshIssues || actions.onRefreshDependencies;
    case RefreshScope::Git:
        break;
    case RefreshScope::Issues:
        return bool(actions.onRefreshIssues);
    case RefreshScope::Dependencies:
        return bool(actions.onRefreshDependencies);
    }
    return bool(actions.onRefreshGit);
}

void refreshFromHeader(RefreshScope scope, const RepositoryCardActions &actions)
{
    // Copies, so an action that replaces the card's actions cannot pull the next one away.
    const RepositoryCardActions current = actions;
    const auto call = [](const RepositoryCardActions::Action &action) {
        if (action)
            action();
    };
    switch (scope) {
    case RefreshScope::All:
        // Called in the order git, issues, dependencies; call skips any absent action.
        call(current.onRefreshGit);
        call(current.onRefreshIssues);
        call(current.onRefreshDependencies);
        return;
    case RefreshScope::Git:
        call(current.onRefreshGit);
        return;
    case RefreshScope::Issues:
        call(current.onRefreshIssues);
        return;
    case RefreshScope::Dependencies:
        call(current.onRefreshDependencies);
        return;
    }
}

QStringList headerSummaryParts(const GitRepository &repository, const RepositoryCardOptions &options)
{
    QStringList parts;
    if (options.showGitDetails) {
        // Ahead, behind and diverged parts are dropped here, since syncBadge shows exactly those
        // states.
        for (const QString &part : repository.summaryParts()) {
            if (part.startsWith(QLatin1String("ahead ")) || part.startsWith(QLatin1String("behind "))
                || part.startsWith(QLatin1String("diverged ")))
                continue;
            parts.append(part);
        }
    }
    if (options.showIssuesOnly) {
        // Example: one issue gives "1 issue" and three pull requests give "3 PRs"; an empty list
        // adds no part at all.
        const auto counted = [](qsizetype count, const char *one, const char *many) -> QString {
            return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
        };
        if (!repository.issues().isEmpty())
            parts.append(counted(repository.issues().size(), "issue", "issues"));
        if (!repository.pullRequests().isEmpty())
            parts.append(counted(repository.pullRequests().size(), "PR", "PRs"));
        // The counts above are then the last fetched ones, not today's.
        if (repository.issueFetchFailure())
            parts.append(QStringLiteral("issues not refreshed"));
    }
    if (options.showDependencyDetails) {
        if (const std::optional<QString> inline_ = repository.dependencySummary().inlineSummary())
            parts.append(*inline_);
    }
    return parts;
}

QString summaryText(const QStringList &parts)
{
    // Example: parts "a" and "b" give "a · b"; no parts give an empty string.
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool hasVisibleDetails(const GitRepository &repository, const RepositoryCardOptions &options)
{
    // A placeholder never has details, whatever the options.
    if (repository.isPlaceholder())
        return false;
    if (options.showGitDetails) {
        // With git details, any one of these makes the details worth showing; showIssues alone is
        // enough.
        const bool worthShowing = !repository.branches().isEmpty()
            || !GitReferenceVisibility::visibleWorktrees(repository.worktrees()).isEmpty()
            || (options.showRemotes
                && !GitReferenceVisibility::visibleRemoteBranches(repository.remoteBranches()).isEmpty())
            || (options.showTags && !repository.tags().isEmpty()) || repository.stashCount() > 0
            || repository.isDetachedHead() || !repository.operationsInProgress().isEmpty()
            || options.showIssues;
        if (worthShowing)
            return true;
    }
    // Issues-only always has its lists to show, even when they are empty; otherwise the
    // dependency-details option alone decides.
    if (options.showIssuesOnly)
        return true;
    return options.showDependencyDetails;
}

bool showsSyncButton(const GitRepository &repository, bool hasSyncAction, bool refreshInProgress)
{
    // Sync is offered only for a plain fast-forward. The repository must be behind but not
    // diverged, with no uncommitted changes, no detached HEAD, no operation in progress and no
    // read or configuration problem. There must also be an action to call and no refresh running.
    return !refreshInProgress && hasSyncAction && !repository.gitConfigurationIssue()
        && !repository.readProblem() && repository.syncStatus().kind() == GitSyncStatus::Kind::Behind
        && repository.uncommittedChanges().isEmpty() && !repository.isDetachedHead()
        && repository.operationsInProgress().isEmpty();
}

Badge gitBadge(const GitRepository &repository)
{
    const QString title = QStringLiteral("Git");
    // The first matching condition wins, in the order unreadable, configuration, operation in
    // progress, detached, dirty, clean, and otherwise Attention.
    if (repository.readProblem())
        return { title, QStringLiteral("Unreadable"), StatusColor::Red };
    if (repository.gitConfigurationIssue())
        return { title, QStringLiteral("Config"), StatusColor::Orange };
    // What git is in the middle of explains a detached HEAD or the changes, so it goes first.
    if (!repository.operationsInProgress().isEmpty())
        return { title, repository.operationsInProgress().constFirst().badgeValue(), StatusColor::Red };
    if (repository.isDetachedHead())
        return { title, QStringLiteral("Detached"), StatusColor::Red };
    if (!repository.uncommittedChanges().isEmpty())
        return { title, QStringLiteral("Dirty"), StatusColor::Red };
    // A repository that is neither dirty nor clean by isClean gets the orange Attention value.
    if (repository.isClean())
        return { title, QStringLiteral("Clean"), StatusColor::Green };
    return { title, QStringLiteral("Attention"), StatusColor::Orange };
}

std::optional<Badge> syncBadge(const GitSyncStatus &syncStatus)
{
    const QString title = QStringLiteral("Sync");
    // Only ahead, behind and diverged produce a badge; every other kind shows none.
    switch (syncStatus.kind()) {
    case GitSyncStatus::Kind::Ahead:
        return Badge { title, syncStatus.badgeValue(), StatusColor::Orange };
    case GitSyncStatus::Kind::Behind:
    case GitSyncStatus::Kind::Diverged:
        return Badge { title, syncStatus.badgeValue(), StatusColor::Yellow };
    case GitSyncStatus::Kind::UpToDate:
    case GitSyncStatus::Kind::NoUpstream:
    case GitSyncStatus::Kind::UpstreamGone:
    case GitSyncStatus::Kind::Unknown:
        break;
    }
    return std::nullopt;
}

Badge depsBadge(DependencyHealth status)
{
    const QString title = QStringLiteral("Deps");
    switch (status) {
    case DependencyHealth::Checking:
        return { title, QStringLiteral("Checking"), StatusColor::Blue };
    case DependencyHealth::UpToDate:
        return { title, QStringLiteral("Up to date"), StatusColor::Green };
    case DependencyHealth::SyncNeeded:
        return { title, QStringLiteral("Sync needed"), StatusColor::Yellow };
    case DependencyHealth::Constraints:
        return { title, QStringLiteral("Constraints"), StatusColor::Yellow };
    case DependencyHealth::UpdatesAvailable:
        return { title, QStringLiteral("Updates"), StatusColor::Orange };
    case DependencyHealth::NotApplicable:
        // NotApplicable, and any value outside the enum, fall through to a secondary "n/a" badge
        // rather than to no badge.
        break;
    case DependencyHealth::Unknown:
        return { title, QStringLiteral("Unknown"), StatusColor::Gray };
    case DependencyHealth::Error:
        return { title, QStringLiteral("Error"), StatusColor::Red };
    }
    return { title, QStringLiteral("n/a"), StatusColor::Secondary };
}

QList<Badge> headerBadges(const GitRepository &repository, const RepositoryCardOptions &options)
{
    QList<Badge> badges;
    // The Git badge needs git details, but the Sync badge is added whatever the options.
    if (options.showGitDetails)
        badges.append(gitBadge(repository));
    // After a failed fetch the counts are those of the fetch before: not known now.
    if (repository.fetchFailure())
        badges.append({ QStringLiteral("Sync"), QStringLiteral("Fetch failed"), StatusColor::Orange });
    else if (const std::optional<Badge> sync = syncBadge(repository.syncStatus()))
        badges.append(*sync);
    // The Deps badge needs dependency details and a repository that is not a placeholder.
    if (options.showDependencyDetails && !repository.isPlaceholder())
        badges.append(depsBadge(repository.dependencySummary().status()));
    return badges;
}

std::optional<QString> readProblemText(const GitRepository &repository)
{
    const std::optional<RepositoryReadProblem> &problem = repository.readProblem();
    if (!problem)
        return std::nullopt;
    QString text = QStringLiteral("Could not be read: ") + problem->description();
    // The note about last-read data is left off for a placeholder.
    if (!repository.isPlaceholder())
        text += QStringLiteral(" (showing what was last read)");
    return text;
}

std::optional<QString> readProblemToolTip(const GitRepository &repository)
{
    const std::optional<RepositoryReadProblem> &problem = repository.readProblem();
    if (!problem)
        return std::nullopt;
    // The tooltip puts the path on its own line above the full description.
    return problem->path() + QLatin1Char('\n') + problem->fullDescription();
}

bool repoBlocksInstallUntilSynced(const GitSyncStatus &syncStatus)
{
    // Behind or diverged blocks an install until synced; ahead does not.
    return syncStatus.kind() == GitSyncStatus::Kind::Behind
        || syncStatus.kind() == GitSyncStatus::Kind::Diverged;
}

QString repoSyncStatusLabel(const GitSyncStatus &syncStatus)
{
    switch (syncStatus.kind()) {
    case GitSyncStatus::Kind::UpToDate:
        return QStringLiteral("Up to date");
    case GitSyncStatus::Kind::Ahead:
        return QStringLiteral("Ahead");
    case GitSyncStatus::Kind::Behind:
        return QStringLiteral("Behind");
    case GitSyncStatus::Kind::Diverged:
        return QStringLiteral("Diverged");
    case GitSyncStatus::Kind::NoUpstream:
        return QStringLiteral("No upstream");
    case GitSyncStatus::Kind::UpstreamGone:
        return QStringLiteral("Upstream gone");
    case GitSyncStatus::Kind::Unknown:
        break;
    }
    // Unknown and any value outside the enum read "Sync unknown".
    return QStringLiteral("Sync unknown");
}

HeaderContent headerContent(const GitRepository &repository, const RepositoryCardOptions &options,
                            const RepositoryCardProgress &progress, const RepositoryCardActions &actions,
                            bool isExpanded)
{
    const RefreshScope scope = refreshScope(options);
    HeaderContent content;
    content.showsChevron = options.canCollapse;
    // The chevron points down when expanded and right when folded, and it is shown only when the
    // card can collapse.
    content.chevronSymbol = isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    content.statusIcon = repository.statusIcon();
    content.statusColor = repository.statusColor();
    // Only a green status is replaced, so a status that already warns keeps its own mark.
    if (content.statusColor == StatusColor::Green) {
        if (const std::optional<StatusMark> mark = markInPlaceOfCheck(repository, options)) {
            content.statusIcon = mark->icon;
            content.statusColor = mark->color;
        }
    }
    content.name = repository.name();
    content.summaryParts = headerSummaryParts(repository, options);
    // The spinner and refresh button exclude each other: while the scoped refresh runs, the
    // spinner shows and both buttons hide.
    content.showsSpinner = headerRefreshInProgress(scope, progress);
    content.showsSyncButton = showsSyncButton(repository, bool(actions.onSyncRepo), content.showsSpinner);
    content.showsRefreshButton = !content.showsSpinner && headerHasRefreshAction(scope, actions);
    content.refreshTooltip = refreshTooltip(scope);
    content.badges = headerBadges(repository, options);
    return content;
}

} // namespace RepositoryCardHeaderModel
