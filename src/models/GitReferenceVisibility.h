#pragma once

#include "models/GitWorktree.h"

#include <QList>
#include <QStringList>

// The display filters shared by the clean test, the summaries and the views: main and bare
// worktrees and remote default branches are not worth showing.
namespace GitReferenceVisibility {

// Worktrees that are neither the main one nor bare, in input order.
QList<GitWorktree> visibleWorktrees(const QList<GitWorktree> &worktrees);

// Names with a "/" whose last component is not main, master or HEAD, in input order.
QStringList visibleRemoteBranches(const QStringList &names);

} // namespace GitReferenceVisibility
