/*
 * Gathers the watched roots (configured paths plus the non-bare worktrees of each snapshot) and
 * maps a changed path back to a repository through the longest root that covers it. build() and
 * watchPaths() collect the same candidates. build() maps each to a repository path, and
 * watchPaths() keeps only those that are directories now.
 */
#include "services/scanning/WatchRootMapping.h"

#include "models/HomePath.h"

#include <QFileInfo>

#include <algorithm>

QHash<QString, QString> WatchRootMapping::build(const QStringList &configuredPaths,
                                                const QList<GitRepository> &repositories)
{
    QHash<QString, QString> mapping;
    for (const QString &path : configuredPaths) {
        const QString full = HomePath::expandTilde(path);
        // Configured paths go in first, so a worktree that is itself configured keeps mapping to
        // itself.
        mapping.insert(full, full);
    }
    for (const GitRepository &repo : repositories) {
        for (const GitWorktree &worktree : repo.worktrees()) {
            if (worktree.isBare())
                continue;
            const QString root = HomePath::expandTilde(worktree.path());
            // When two snapshots list the same worktree, the first in `repositories` keeps it.
            if (!mapping.contains(root))
                mapping.insert(root, repo.path());
        }
    }
    return mapping;
}

QStringList WatchRootMapping::watchPaths(const QStringList &configuredPaths,
                                         const QList<GitRepository> &repositories)
{
    QStringList candidates;
    for (const QString &path : configuredPaths)
        candidates.append(HomePath::expandTilde(path));
    for (const GitRepository &repo : repositories) {
        for (const GitWorktree &worktree : repo.worktrees()) {
            if (!worktree.isBare())
                candidates.append(HomePath::expandTilde(worktree.path()));
        }
    }
    QStringList kept;
    QSet<QString> seen;
    // Duplicates are skipped before the isDir() check, so the file system is asked about each path
    // only once.
    for (const QString &candidate : std::as_const(candidates)) {
        if (seen.contains(candidate))
            continue;
        seen.insert(candidate);
        if (QFileInfo(candidate).isDir())
            kept.append(candidate);
    }
    // Sorting makes the result independent of configured and worktree order.
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::optional<QSet<QString>>
WatchRootMapping::repoPathsAffected(const QSet<QString> &changedPaths,
                                    const QHash<QString, QString> &watchRootToRepoPath)
{
    if (changedPaths.isEmpty())
        return std::nullopt;
    QSet<QString> affected;
    for (QString path : changedPaths) {
        // A trailing slash is dropped, so "/r/a/" matches the root "/r/a".
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QString *best = nullptr;
        for (auto it = watchRootToRepoPath.cbegin(); it != watchRootToRepoPath.cend(); ++it) {
            const QString &root = it.key();
            // A root covers itself and anything below it at a '/' boundary. For example, "/r/app"
            // covers "/r/app/src" but not "/r/apple". The longest covering root wins, so a
            // worktree nested in a configured directory reports under its own entry.
            const bool covers = path == root
                || (path.size() > root.size() && path.startsWith(root)
                    && path.at(root.size()) == QLatin1Char('/'));
            if (covers && (!best || root.size() > best->size()))
                best = &it.key();
        }
        // One path under no root turns the whole answer into nullopt, not a partial set.
        if (!best)
            return std::nullopt;
        affected.insert(watchRootToRepoPath.value(*best));
    }
    return affected;
}

QStringList WatchRootMapping::watchedWorktrees(const GitRepository &repo)
{
    QStringList paths;
    for (const GitWorktree &worktree : repo.worktrees()) {
        if (!worktree.isBare())
            paths.append(worktree.path());
    }
    return paths;
}
