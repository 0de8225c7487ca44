/*
 * Models one scanned repository and reduces its state to a status icon, a colour, summary phrases
 * and a clean test. The icon and the colour follow one order of precedence: read problem,
 * configuration issue, detached head or unfinished operation, uncommitted changes, fetch failure,
 * then sync status. When none of these decides, both fall back to the clean test. A placeholder
 * stands in for a repository that could not be read, and hasSameGitState compares only the
 * git-derived fields.
 */
#include "models/GitRepository.h"

#include "models/GitReferenceVisibility.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// "1 change", "2 changes"; nothing for 0.
void appendCount(QStringList &parts, qsizetype count, QLatin1String word, QLatin1String pluralEnding)
{
    // Negative counts are skipped as well, not only zero.
    if (count < 1)
        return;
    QString phrase = QString::number(count) + QLatin1Char(' ') + word;
    // For example, 3 with "branch" and "es" gives "3 branches", while 1 gives "1 branch".
    if (count != 1)
        phrase += pluralEnding;
    parts.append(phrase);
}

} // namespace

GitRepository::GitRepository(QString path, QString name, std::optional<QString> currentBranch,
                             bool isDetachedHead, QList<GitBranch> branches, QStringList remoteBranches,
                             const QSet<QString> &gitHubOwnerRepos, QList<GitWorktree> worktrees,
                             QStringList tags, QList<FileChange> uncommittedChanges, int stashCount,
                             QList<GitStash> stashes, GitSyncStatus syncStatus,
                             std::optional<GitConfigurationIssue> gitConfigurationIssue,
                             DependencySummary dependencySummary, QList<GitHubIssue> issues,
                             QList<GitHubPullRequest> pullRequests)
    : m_path(std::move(path))
    , m_name(std::move(name))
    , m_currentBranch(std::move(currentBranch))
    , m_isDetachedHead(isDetachedHead)
    , m_branches(std::move(branches))
    , m_remoteBranches(std::move(remoteBranches))
    , m_worktrees(std::move(worktrees))
    , m_tags(std::move(tags))
    , m_uncommittedChanges(std::move(uncommittedChanges))
    , m_stashCount(stashCount)
    , m_stashes(std::move(stashes))
    , m_syncStatus(std::move(syncStatus))
    , m_gitConfigurationIssue(gitConfigurationIssue)
    , m_dependencySummary(std::move(dependencySummary))
    , m_issues(std::move(issues))
    , m_pullRequests(std::move(pullRequests))
{
    // Owner/repo names are stored in lower case, so "Owner/Repo" and "owner/repo" end up as the
    // same entry.
    for (const QString &ownerRepo : gitHubOwnerRepos)
        m_gitHubOwnerRepos.insert(ownerRepo.toLower());
}

GitRepository GitRepository::placeholder(const RepositoryReadProblem &problem)
{
    GitRepository repository;
    repository.m_path = problem.path();
    // The name is the last path component, so "/src/app" gives "app". A path ending in "/" has no
    // file name and falls back to the whole path.
    repository.m_name = QFileInfo(problem.path()).fileName();
    if (repository.m_name.isEmpty())
        repository.m_name = problem.path();
    // Every other field stays at its default; the read problem alone makes isClean false and gives
    // the error icon.
    repository.m_readProblem = problem;
    repository.m_isPlaceholder = true;
    return repository;
}

bool GitRepository::isClean() const
{
    // all_of is true for an empty branch list, so a repository with no branches counts as having
    // only default ones.
    const bool onlyDefaultBranches = std::all_of(m_branches.cbegin(), m_branches.cend(),
                                                 [](const GitBranch &branch) { return branch.isDefault(); });
    // Sync state, fetch failures, issues and pull requests do not enter this test, so a repository
    // that is ahead of its upstream can still be clean.
    return onlyDefaultBranches && GitReferenceVisibility::visibleWorktrees(m_worktrees).isEmpty()
        && m_uncommittedChanges.isEmpty() && !m_isDetachedHead && m_stashCount == 0
        && !m_gitConfigurationIssue && !m_readProblem && m_operations.isEmpty();
}

QString GitRepository::statusIcon() const
{
    if (m_readProblem)
        return QStringLiteral("xmark.circle.fill");
    if (m_gitConfigurationIssue)
        return QStringLiteral("exclamationmark.triangle.fill");
    // A stopped rebase or an uncommitted merge holds the working tree until it is finished.
    if (m_isDetachedHead || !m_operations.isEmpty())
        return QStringLiteral("exclamationmark.octagon.fill");
    // Checked before the sync state, so a repository with local edits that is also behind shows
    // the pencil, not the down arrow.
    if (!m_uncommittedChanges.isEmpty())
        return QStringLiteral("pencil.circle.fill");
    // The upstream state below is not current.
    if (m_fetchFailure)
        return QStringLiteral("exclamationmark.triangle.fill");
    switch (m_syncStatus.kind()) {
    case GitSyncStatus::Kind::Ahead:
        return QStringLiteral("arrow.up.circle.fill");
    case GitSyncStatus::Kind::Behind:
        return QStringLiteral("arrow.down.circle.fill");
    case GitSyncStatus::Kind::Diverged:
        return QStringLiteral("arrow.left.arrow.right.circle.fill");
    case GitSyncStatus::Kind::UpstreamGone:
        return QStringLiteral("exclamationmark.triangle.fill");
    case GitSyncStatus::Kind::UpToDate:
    case GitSyncStatus::Kind::NoUpstream:
    case GitSyncStatus::Kind::Unknown:
        break;
    }
    // Up to date, no upstream or unknown: an extra branch or a stash still gives a warning rather
    // than a check mark.
    if (isClean())
        return QStringLiteral("checkmark.circle.fill");
    return QStringLiteral("exclamationmark.triangle.fill");
}

StatusColor GitRepository::statusColor() const
{
    if (m_readProblem)
        return StatusColor::Red;
    if (m_gitConfigurationIssue)
        return StatusColor::Orange;
    // Unlike the icon, uncommitted changes share the red of a detached head here.
    if (m_isDetachedHead || !m_uncommittedChanges.isEmpty() || !m_operations.isEmpty())
        return StatusColor::Red;
    if (m_fetchFailure)
        return StatusColor::Orange;
    const GitSyncStatus::Kind kind = m_syncStatus.kind();
    // Falling behind or diverging is yellow, while being ahead or having a gone upstream is
    // orange.
    if (kind == GitSyncStatus::Kind::Behind || kind == GitSyncStatus::Kind::Diverged)
        return StatusColor::Yellow;
    if (kind == GitSyncStatus::Kind::Ahead || kind == GitSyncStatus::Kind::UpstreamGone)
        return StatusColor::Orange;
    if (isClean())
        return StatusColor::Green;
    return StatusColor::Orange;
}

QStringList GitRepository::summaryParts() const
{
    QStringList parts;
    // Parts come in a fixed order: config issue, this tree's operations, linked worktrees'
    // operations, counts, sync label, detached head, stashes, issues, pull requests.
    if (m_gitConfigurationIssue)
        parts.append(QStringLiteral("git config issue"));
    for (const GitOperation &operation : m_operations)
        parts.append(operation.label());
    // A linked worktree stopped in a rebase or merge needs finishing as much as the main one.
    for (const GitWorktree &worktree : GitReferenceVisibility::visibleWorktrees(m_worktrees)) {
        if (worktree.operationsInProgress().isEmpty())
            continue;
        QStringList labels;
        for (const GitOperation &operation : worktree.operationsInProgress())
            labels.append(operation.label());
        // The worktree is named by its last path component, ignoring a trailing "/":
        // "/work/app-fix/" with a stopped rebase gives "app-fix: rebasing 2/5".
        parts.append(worktree.path().section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty)
                     + QStringLiteral(": ") + labels.join(QStringLiteral(", ")));
    }
    // Only non-default branches are counted, matching how the clean test treats branches.
    const qsizetype otherBranches = std::count_if(
        m_branches.cbegin(), m_branches.cend(), [](const GitBranch &branch) { return !branch.isDefault(); });
    appendCount(parts, otherBranches, QLatin1String("branch"), QLatin1String("es"));
    appendCount(parts, GitReferenceVisibility::visibleWorktrees(m_worktrees).size(),
                QLatin1String("worktree"), QLatin1String("s"));
    appendCount(parts, m_uncommittedChanges.size(), QLatin1String("change"), QLatin1String("s"));
    if (const std::optional<QString> label = m_syncStatus.summaryLabel())
        parts.append(*label);
    if (m_isDetachedHead)
        parts.append(QStringLiteral("detached HEAD"));
    appendCount(parts, m_stashCount, QLatin1String("stash"), QLatin1String("es"));
    appendCount(parts, m_issues.size(), QLatin1String("issue"), QLatin1String("s"));
    appendCount(parts, m_pullRequests.size(), QLatin1String("PR"), QLatin1String("s"));
    return parts;
}

bool GitRepository::hasSameGitState(const GitRepository &other) const
{
    // Copies without the other scans' results, so that every git field, one added later too, is
    // compared.
    const auto gitState = [](GitRepository repository) {
        // These fields are reset on both copies, so a difference only in dependencies, issues,
        // pull requests or their fetch state still counts as the same git state.
        repository.m_dependencySummary = DependencySummary();
        repository.m_issues.clear();
        repository.m_pullRequests.clear();
        repository.m_issueFetchFailure.reset();
        repository.m_gitHubOriginMissing = false;
        repository.m_issuesNotYetFetched = false;
        return repository;
    };
    return gitState(*this) == gitState(other);
}

GitRepository GitRepository::withoutUncommittedChanges(const QList<FileChange> &changes) const
{
    GitRepository repository = *this;
    // Every change equal to one in the list is removed. Entries that are not present are ignored,
    // and all other fields are kept.
    repository.m_uncommittedChanges.removeIf(
        [&changes](const FileChange &change) { return changes.contains(change); });
    return repository;
}
