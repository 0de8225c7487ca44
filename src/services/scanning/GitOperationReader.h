#pragma once

#include "models/GitOperation.h"

#include <QList>
#include <QString>

#include <optional>

// Finds the operations git left unfinished in a working tree from the marker files git keeps in
// that tree's own git directory (MERGE_HEAD, rebase-merge/, BISECT_LOG, ...): a few stat() calls
// and, for a linked worktree or a rebase, a few small reads, but no git process.
namespace GitOperationReader {

// The git directory of the working tree at `worktreePath`: its ".git" folder, or the folder a
// ".git" file names ("gitdir: …", relative to the working tree), as in a linked worktree. None
// when neither is there.
std::optional<QString> gitDirectory(const QString &worktreePath);

// The operations in progress in `gitDir`, in the order git's status names them: a rebase or am
// session, then a merge, cherry-pick or revert, then a bisect.
QList<GitOperation> read(const QString &gitDir);

// read() of the working tree's git directory; none when it has none.
QList<GitOperation> readWorktree(const QString &worktreePath);

} // namespace GitOperationReader
