#pragma once

#include "models/DependencySummary.h"
#include "models/FileChange.h"
#include "models/GitBranch.h"
#include "models/GitConfigurationIssue.h"
#include "models/GitHubIssue.h"
#include "models/GitHubIssueFetchFailure.h"
#include "models/GitHubPullRequest.h"
#include "models/GitOperation.h"
#include "models/GitStash.h"
#include "models/GitSyncStatus.h"
#include "models/GitWorktree.h"
#include "models/RepositoryReadProblem.h"
#include "models/StatusColor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The picture of one local repository at its last git scan. The git facts are fixed at
// construction; the dependency summary, issues and pull requests are filled in later by their
// own scans. Two snapshots of the same repository share the identity id() == path().
class GitRepository
{
public:
    // An empty snapshot (no path, unknown sync state, no dependencies).
    GitRepository() = default;
    // All seventeen values in field order. gitHubOwnerRepos is lower-cased, so names that
    // differ only in case collapse into one.
    GitRepository(QString path, QString name, std::optional<QString> currentBranch, bool isDetachedHead,
                  QList<GitBranch> branches, QStringList remoteBranches,
                  const QSet<QString> &gitHubOwnerRepos, QList<GitWorktree> worktrees, QStringList tags,
                  QList<FileChange> uncommittedChanges, int stashCount, QList<GitStash> stashes,
                  GitSyncStatus syncStatus, std::optional<GitConfigurationIssue> gitConfigurationIssue,
                  DependencySummary dependencySummary, QList<GitHubIssue> issues,
                  QList<GitHubPullRequest> pullRequests);

    QString id() const { return m_path; }
    // Absolute working-tree path with "~" already expanded.
    const QString &path() const { return m_path; }
    // Last path component of path().
    const QString &name() const { return m_name; }
    // Short branch name, or the abbreviated commit hash when HEAD is detached.
    const std::optional<QString> &currentBranch() const { return m_currentBranch; }
    bool isDetachedHead() const { return m_isDetachedHead; }
    // Local branches in git's listing order.
    const QList<GitBranch> &branches() const { return m_branches; }
    // Remote-tracking branches ("origin/feature") in git's order, without names holding HEAD.
    const QStringList &remoteBranches() const { return m_remoteBranches; }
    // Lower-cased "owner/repo" of every remote that points to GitHub.
    const QSet<QString> &gitHubOwnerRepos() const { return m_gitHubOwnerRepos; }
    // All worktrees, the main one first.
    const QList<GitWorktree> &worktrees() const { return m_worktrees; }
    // Most recently created first.
    const QStringList &tags() const { return m_tags; }
    // Changes of the main working tree.
    const QList<FileChange> &uncommittedChanges() const { return m_uncommittedChanges; }
    // The derived values count stashes by this number.
    int stashCount() const { return m_stashCount; }
    // Newest first.
    const QList<GitStash> &stashes() const { return m_stashes; }
    const GitSyncStatus &syncStatus() const { return m_syncStatus; }
    const std::optional<GitConfigurationIssue> &gitConfigurationIssue() const
    {
        return m_gitConfigurationIssue;
    }

    // Operations left unfinished in the main working tree (a merge, a stopped rebase, a
    // bisect, ...), in the order git's status names them. Set by the scan after construction.
    const QList<GitOperation> &operationsInProgress() const { return m_operations; }
    void setOperationsInProgress(QList<GitOperation> operations) { m_operations = std::move(operations); }

    const DependencySummary &dependencySummary() const { return m_dependencySummary; }
    void setDependencySummary(DependencySummary summary) { m_dependencySummary = std::move(summary); }
    const QList<GitHubIssue> &issues() const { return m_issues; }
    void setIssues(QList<GitHubIssue> issues) { m_issues = std::move(issues); }
    const QList<GitHubPullRequest> &pullRequests() const { return m_pullRequests; }
    void setPullRequests(QList<GitHubPullRequest> pullRequests) { m_pullRequests = std::move(pullRequests); }
    // Set while the last issue fetch failed: the lists above are then not current.
    const std::optional<GitHubIssueFetchFailure> &issueFetchFailure() const { return m_issueFetchFailure; }
    void setIssueFetchFailure(std::optional<GitHubIssueFetchFailure> failure)
    {
        m_issueFetchFailure = std::move(failure);
    }
    // Git's reason while the last fetch from the remote failed: the upstream state above is then
    // what was fetched before, not what the remote holds now. Set by the scanner.
    const std::optional<QString> &fetchFailure() const { return m_fetchFailure; }
    void setFetchFailure(std::optional<QString> failure) { m_fetchFailure = std::move(failure); }
    // Set when the last issue scan found no GitHub repository behind origin: nothing was asked of
    // GitHub, so the lists above say nothing about it.
    bool gitHubOriginMissing() const { return m_gitHubOriginMissing; }
    void setGitHubOriginMissing(bool missing) { m_gitHubOriginMissing = missing; }
    // Set while the lists above wait for their first fetch, with nothing in the issue cache: they
    // are empty because nothing is known yet, not because nothing is open.
    bool issuesNotYetFetched() const { return m_issuesNotYetFetched; }
    void setIssuesNotYetFetched(bool notYetFetched) { m_issuesNotYetFetched = notYetFetched; }

    // A stand-in for a configured repository that has no snapshot to show: path, name and why it
    // could not be read, no git facts.
    static GitRepository placeholder(const RepositoryReadProblem &problem);
    bool isPlaceholder() const { return m_isPlaceholder; }
    // Set while the last scan could not read the repository: the git facts are then the last
    // ones read, or none for a placeholder.
    const std::optional<RepositoryReadProblem> &readProblem() const { return m_readProblem; }
    void setReadProblem(std::optional<RepositoryReadProblem> problem) { m_readProblem = std::move(problem); }

    // Only main/master branches, no linked worktree, no changes, not detached, no stash, no
    // operation in progress, no configuration issue and no read problem. Upstream state, tags,
    // remote branches, worktree changes, dependencies, issues and pull requests do not count.
    bool isClean() const;
    // Whether the two snapshots agree on everything but the dependencies and the GitHub issue
    // scan's results (issues, pull requests, fetch failure, missing origin).
    bool hasSameGitState(const GitRepository &other) const;
    // The same snapshot less the given changes of the main working tree: what a card shows while
    // their discard runs and until the next snapshot.
    GitRepository withoutUncommittedChanges(const QList<FileChange> &changes) const;

    // Every field takes part, a field added later too: a card on screen is redrawn exactly when
    // something it draws changed.
    friend bool operator==(const GitRepository &, const GitRepository &) = default;
    // Symbol name of the repository's state ("checkmark.circle.fill", ...).
    QString statusIcon() const;
    StatusColor statusColor() const;
    // Short phrases for the repository card in a fixed order ("merging", "feature-wt: rebasing
    // 2/5" for a linked worktree's operations, "2 branches", "ahead 3", ...), without separators.
    QStringList summaryParts() const;

private:
    QString m_path;
    QString m_name;
    std::optional<QString> m_currentBranch;
    bool m_isDetachedHead = false;
    QList<GitBranch> m_branches;
    QStringList m_remoteBranches;
    QSet<QString> m_gitHubOwnerRepos;
    QList<GitWorktree> m_worktrees;
    QStringList m_tags;
    QList<FileChange> m_uncommittedChanges;
    int m_stashCount = 0;
    QList<GitStash> m_stashes;
    GitSyncStatus m_syncStatus;
    std::optional<GitConfigurationIssue> m_gitConfigurationIssue;
    QList<GitOperation> m_operations;
    DependencySummary m_dependencySummary;
    QList<GitHubIssue> m_issues;
    QList<GitHubPullRequest> m_pullRequests;
    std::optional<GitHubIssueFetchFailure> m_issueFetchFailure;
    std::optional<QString> m_fetchFailure;
    std::optional<RepositoryReadProblem> m_readProblem;
    bool m_isPlaceholder = false;
    bool m_gitHubOriginMissing = false;
    bool m_issuesNotYetFetched = false;
};
