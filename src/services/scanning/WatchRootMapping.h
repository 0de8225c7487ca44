#pragma once

#include "models/GitRepository.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The directories the file watcher covers for the configured repositories (each configured path
// and the worktrees of its snapshot) and which repository a change under one of them is
// reported under. Pure; any thread.
class WatchRootMapping
{
public:
    // Each watched root ("~" expanded) with the repository path its changes are reported under:
    // a configured path maps to itself, a worktree that is not bare to its repository unless
    // it is configured itself.
    static QHash<QString, QString> build(const QStringList &configuredPaths,
                                         const QList<GitRepository> &repositories);
    // The same roots that are directories now, each once, sorted.
    static QStringList watchPaths(const QStringList &configuredPaths,
                                  const QList<GitRepository> &repositories);
    // The repositories `changedPaths` are in, by the deepest root covering each; none, for a full
    // scan, when there are no paths or one is under no root.
    static std::optional<QSet<QString>> repoPathsAffected(const QSet<QString> &changedPaths,
                                                          const QHash<QString, QString> &watchRootToRepoPath);
    // What a snapshot adds to the watched directories: its worktrees that are not bare.
    static QStringList watchedWorktrees(const GitRepository &repo);
};
