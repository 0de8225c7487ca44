#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Throws away the uncommitted changes of one file of a repository's working tree, the action
// behind a changed-file row's discard button. Runs /usr/bin/git with a fixed environment (HOME,
// GIT_TERMINAL_PROMPT=0, LC_ALL=C and a system-first PATH; nothing else is inherited):
//   untracked ("??"):  git --literal-pathspecs -C <repo> clean -f -d -- <path>
//   staged new ("A…"): git --literal-pathspecs -C <repo> rm --force --quiet -- <path>
//   anything else:     git --literal-pathspecs -C <repo> restore --source=HEAD --staged --worktree -- <path>
// The path is taken literally, so a file named "*.txt" never takes other files with it, and as
// bytes: a name that is not valid UTF-8 reaches git and the file system unchanged.
// A submodule or a repository nested in the working tree is refused: git leaves its files alone
// and would report success all the same. Failures are logged under the category "git-discard".
//
// Blocks the calling thread until git exits or the time limit passes; never call it on the
// main thread.
namespace GitDiscardService {

// The time limit of one discard, in seconds.
inline constexpr double timeoutSeconds = 60;

// `filePath` as git's NUL-separated short status gives it, relative to `repoPath`, taken
// literally. A path that is empty, absolute, climbs out with "..", or lies below a symbolic
// link leading out of the repository is refused before git runs. Returns nothing on success,
// otherwise the text to show: why the path was refused, "Could not run git discard command: "
// and the reason, "git discard command timed out after 60 seconds", git's own error output
// (trimmed), or "git discard command failed with exit code N" when git said nothing.
// Here and below, a QString path stands for its UTF-8 bytes; only the QByteArray forms reach a
// name that is not valid UTF-8 (FileChange::filePathBytes()).
std::optional<QString> discardFileChange(const QString &repoPath, const QByteArray &filePath,
                                         const QString &status);
std::optional<QString> discardFileChange(const QString &repoPath, const QString &filePath,
                                         const QString &status);

// Whether `filePath` (as for discardFileChange()) names a directory of the working tree that is a
// repository of its own: a submodule's checkout or a nested clone. Reads the file system only.
bool isNestedRepository(const QString &repoPath, const QByteArray &filePath);
bool isNestedRepository(const QString &repoPath, const QString &filePath);

// Whether git's status still lists `filePath` as changed, staged or untracked. False when git
// cannot tell, so that a failing git never passes for a change left in place.
bool isStillChanged(const QString &repoPath, const QByteArray &filePath);

// The text for a change still listed after git accepted its discard.
QString stillChangedMessage(const QString &filePath);

// A digest of what `filePath` holds in the working tree now (kind, size, time and content; a
// directory's entries), to tell whether it changed between two moments. Reads the file system
// only; fine on the main thread for the files a card lists.
QByteArray workingTreeFingerprint(const QString &repoPath, const QByteArray &filePath);

// Runs `executable` in place of /usr/bin/git; an empty text restores git. For tests.
void setExecutableForTesting(const QString &executable);

} // namespace GitDiscardService
