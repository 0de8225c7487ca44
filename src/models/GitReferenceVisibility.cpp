/*
 * Filters worktrees and remote branch names down to those worth displaying, keeping the input
 * order.
 */
#include "models/GitReferenceVisibility.h"

namespace GitReferenceVisibility {

QList<GitWorktree> visibleWorktrees(const QList<GitWorktree> &worktrees)
{
    QList<GitWorktree> visible;
    for (const GitWorktree &worktree : worktrees) {
        if (!worktree.isMainWorktree() && !worktree.isBare())
            visible.append(worktree);
    }
    return visible;
}

QStringList visibleRemoteBranches(const QStringList &names)
{
    QStringList visible;
    for (const QString &name : names) {
        // A name with no "/" is dropped.
        if (!name.contains(QLatin1Char('/')))
            continue;
        // These are case-sensitive suffix tests: "origin/main" and "origin/team/main" are dropped,
        // while "origin/mainline" and "origin/Main" stay.
        if (name.endsWith(QLatin1String("/main")) || name.endsWith(QLatin1String("/master"))
            || name.endsWith(QLatin1String("/HEAD")))
            continue;
        visible.append(name);
    }
    return visible;
}

} // namespace GitReferenceVisibility
