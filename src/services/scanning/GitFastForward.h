#pragma once

#include <QString>

#include <memory>
#include <optional>

class OwnGitRuns;

// The git runs that reach a remote (a Scan's fetch, a card's Sync button), each in the
// repository form (git -C <repo>) with the standard git environment and a 15 s limit. Each
// gives nothing when git succeeded, else the reason to show: git's own error output (trimmed),
// "git <args> failed with exit code N" when it said nothing, "git <args> timed out after 15
// seconds", or "Could not run git: " and why. A failure is also written to the scan log as
// "FAIL(<status>) git <args> at <repo> — …" (or TIMEOUT/EXCEPTION, as for every git run). A run
// ended because the application is quitting is no failure.
//
// While git runs, the repository counts as one of `ownRuns` (when given), so that the file watcher
// drops what the run writes into ".git" as it fetches. Only these runs write there: the reads of
// a repository are not marked, so that a fetch the user runs meanwhile is still reported.
//
// Blocks the calling thread; never call it on the main thread.
namespace GitFastForward {

// git fetch --prune --quiet
std::optional<QString> fetch(const QString &repoPath, const std::shared_ptr<OwnGitRuns> &ownRuns = {});

// git pull --ff-only: refused by git when local changes or an unfinished merge stand in the way.
std::optional<QString> pull(const QString &repoPath, const std::shared_ptr<OwnGitRuns> &ownRuns = {});

} // namespace GitFastForward
