#pragma once

#include "models/FileChange.h"
#include "models/GitBranch.h"
#include "models/GitStash.h"
#include "models/GitSyncStatus.h"
#include "models/GitWorktree.h"

#include <QList>
#include <QString>

// Pure readers of git's machine-readable listings. Each takes the whole standard output of one
// git command (line breaks trimmed from both ends, the empty text for a failed command), skips
// lines it does not understand and never fails. Results keep the order of the output.
namespace GitOutputParsers {

// Output of `status --porcelain=v2 --branch -u`.
GitSyncStatus parseSyncStatus(const QString &output);

// Output of `branch --format=%(refname:short)<TAB>%(HEAD)<TAB>%(upstream:short)`; the upstream
// field may be missing.
QList<GitBranch> parseLocalBranches(const QString &output);

// Marks the branches whose upstream is neither a local branch of the list nor one of the
// remote-tracking branches in `remoteBranchOutput`, the output of `branch -r
// --format=%(refname:short)`.
void markGoneUpstreams(QList<GitBranch> &branches, const QString &remoteBranchOutput);

// Output of `branch -r --format=%(refname:short)`; symbolic heads and bare remote names dropped.
QList<QString> parseRemoteBranches(const QString &output);

// Output of `status --porcelain -z -uall`: NUL-terminated entries whose paths git neither quotes
// nor escapes; a rename or copy ("R", "C") names its new path, then the old one in a field of its
// own.
QList<FileChange> parseChanges(const QString &output);
// The same read from git's bytes, so that a path that is not valid UTF-8 keeps its own bytes
// (FileChange::filePathBytes()).
QList<FileChange> parseChanges(const QByteArray &output);

// Output of `stash list --format=%gd%x1f%gs`.
QList<GitStash> parseStashes(const QString &output);

// Output of `worktree list --porcelain -z`: NUL-terminated attribute fields, as a path may hold a
// line feed. The first listed worktree is the main one; one git calls "prunable" is missing.
QList<GitWorktree> parseWorktrees(const QString &output);

} // namespace GitOutputParsers
