#pragma once

#include "models/FileChange.h"
#include "models/GitOperation.h"

#include <QList>
#include <QString>

#include <optional>

// One worktree from git's porcelain worktree listing.
class GitWorktree
{
public:
    GitWorktree() = default;
    GitWorktree(QString path, std::optional<QString> branch, std::optional<QString> commitHash, bool isBare,
                bool isDetached, bool isMainWorktree, QList<FileChange> changes = {})
        : m_path(std::move(path))
        , m_branch(std::move(branch))
        , m_commitHash(std::move(commitHash))
        , m_isBare(isBare)
        , m_isDetached(isDetached)
        , m_isMainWorktree(isMainWorktree)
        , m_changes(std::move(changes))
    { }

    QString id() const { return m_path; }
    const QString &path() const { return m_path; }
    // Short branch name without "refs/heads/"; absent for a detached or bare worktree.
    const std::optional<QString> &branch() const { return m_branch; }
    // Full hash of the worktree's HEAD; absent when git printed none.
    const std::optional<QString> &commitHash() const { return m_commitHash; }
    bool isBare() const { return m_isBare; }
    bool isDetached() const { return m_isDetached; }
    // The first worktree git lists, and only that one.
    bool isMainWorktree() const { return m_isMainWorktree; }

    // Uncommitted changes of a linked worktree; filled after listing, empty for the main
    // worktree and bare ones.
    const QList<FileChange> &changes() const { return m_changes; }
    void setChanges(QList<FileChange> changes) { m_changes = std::move(changes); }

    // git marks the worktree "prunable": its folder (or the folder's link back) is gone.
    bool isMissing() const { return m_isMissing; }
    void setMissing(bool missing) { m_isMissing = missing; }
    // Operations left unfinished in this worktree; filled after listing, only for linked ones.
    const QList<GitOperation> &operationsInProgress() const { return m_operations; }
    void setOperationsInProgress(QList<GitOperation> operations) { m_operations = std::move(operations); }

    // The path with the home directory shortened to "~" (whole path components only).
    QString shortPath() const;

    friend bool operator==(const GitWorktree &, const GitWorktree &) = default;

private:
    QString m_path;
    std::optional<QString> m_branch;
    std::optional<QString> m_commitHash;
    bool m_isBare = false;
    bool m_isDetached = false;
    bool m_isMainWorktree = false;
    QList<FileChange> m_changes;
    bool m_isMissing = false;
    QList<GitOperation> m_operations;
};
