#pragma once

#include "models/GitRepository.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Builds GitRepository snapshots for tests of the view logic without running git. The default
// snapshot is clean: only the branch "main" (current), the main worktree at the path, up to
// date with "origin/main", no changes, no issues, and no dependency projects.
class RepositoryBuilder
{
public:
    // The path defaults to "/repos/<name>".
    explicit RepositoryBuilder(const QString &name, const QString &path = {});

    // Local branches; the first one is current.
    RepositoryBuilder &branches(const QStringList &names);
    RepositoryBuilder &remoteBranches(const QStringList &names);
    RepositoryBuilder &worktrees(const QList<GitWorktree> &worktrees);
    // Adds a linked worktree (neither main nor bare).
    RepositoryBuilder &linkedWorktree(const QString &path,
                                      const std::optional<QString> &branch = std::nullopt);
    RepositoryBuilder &tags(const QStringList &tags);
    // One modified file per path.
    RepositoryBuilder &changes(const QStringList &filePaths);
    // Adds a staged rename of `from` to `to` after the modified files.
    RepositoryBuilder &renamed(const QString &from, const QString &to);
    RepositoryBuilder &stashCount(int count);
    RepositoryBuilder &detached(bool detached = true);
    RepositoryBuilder &sync(const GitSyncStatus &status);
    RepositoryBuilder &configurationIssue();
    RepositoryBuilder &dependencies(const DependencySummary &summary);
    // Appends an open issue (numbered in order of addition).
    RepositoryBuilder &issue(const QString &title, const QStringList &labels = {},
                             const QString &createdAt = {},
                             const std::optional<QString> &updatedAt = std::nullopt);
    RepositoryBuilder &pullRequest(const QString &title, const QStringList &labels = {},
                                   const QString &createdAt = {},
                                   const std::optional<QString> &updatedAt = std::nullopt);

    GitRepository build() const;
    operator GitRepository() const { return build(); }

    // A summary with one Node project at the root.
    static DependencySummary dependencySummary(DependencyHealth status,
                                               const QList<DependencyUpdate> &updates = {},
                                               const std::optional<QString> &message = std::nullopt);
    static DependencyUpdate update(const QString &package,
                                   DependencyUpdateType type = DependencyUpdateType::Minor);

private:
    QString m_name;
    QString m_path;
    QStringList m_branches { QStringLiteral("main") };
    QStringList m_remoteBranches;
    std::optional<QList<GitWorktree>> m_worktrees;
    QList<GitWorktree> m_linkedWorktrees;
    QStringList m_tags;
    QStringList m_changes;
    QList<std::pair<QString, QString>> m_renames;
    int m_stashCount = 0;
    bool m_detached = false;
    GitSyncStatus m_sync = GitSyncStatus::upToDate(QStringLiteral("origin/main"));
    bool m_configurationIssue = false;
    DependencySummary m_dependencies;
    QList<GitHubIssue> m_issues;
    QList<GitHubPullRequest> m_pullRequests;
};
