#pragma once

#include <QString>

#include <optional>

// Throws away the uncommitted changes of one file of a repository's working tree, the action
// behind a changed-file row's discard button. Runs /usr/bin/git with a fixed environment (HOME,
// GIT_TERMINAL_PROMPT=0, LC_ALL=C and a system-first PATH; nothing else is inherited):
//   untracked ("??"):  git --literal-pathspecs -C <repo> clean -f -d -- <path>
//   anything else:     git --literal-pathspecs -C <repo> restore --source=HEAD --staged --worktree -- <path>
// The path is taken literally, so a file named "*.txt" never takes other files with it.
// Failures are logged under the category "git-discard".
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
std::optional<QString> discardFileChange(const QString &repoPath, const QString &filePath,
                                         const QString &status);

// `path` with git's C-style quoting undone ("caf\303\251.txt" in quotes gives café.txt); a path
// not in double quotes comes back unchanged.
QString unquotePath(const QString &path);

// Runs `executable` in place of /usr/bin/git; an empty text restores git. For tests.
void setExecutableForTesting(const QString &executable);

} // namespace GitDiscardService
