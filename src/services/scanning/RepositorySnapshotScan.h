#pragma once

#include "models/GitRepository.h"
#include "models/RepositoryRead.h"
#include "services/core/GitCommand.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Turns one configured repository path into one GitRepository snapshot with a fixed sequence
// of git commands. The engine (RepositoryScanner) installs it as its per-repository scan.
namespace RepositorySnapshotScan {

// Waits before a retry on the calling thread; tests pass one that only records the delay.
using RetryDelay = std::function<void(std::chrono::milliseconds)>;

// Sleeps the calling (background) thread for the given time.
void sleepFor(std::chrono::milliseconds delay);

// The time limit of every git command of a scan, in seconds.
inline constexpr double DefaultGitTimeout = GitCommand::DefaultTimeout;

// Scans the repository at `path` (a leading "~" is expanded). Returns no snapshot when the
// path has no ".git" entry, or when a required git query fails on the retry. `retryCount` is
// 0 for a first attempt; a failing first attempt logs a "RETRY" or "INCONSISTENT" line, waits
// through `retryDelay` and tries once more with 1. A command still running after `gitTimeout`
// seconds ends the scan at once with no snapshot, without a retry; so does a command that the
// application cancelled because it is quitting. A non-null `interruption` is set to how a scan
// that was cut short ended.
// Blocking (runs git one command after another); call it on a background thread only.
std::optional<GitRepository> scanRepositoryImpl(const QString &path, int retryCount,
                                                const RetryDelay &retryDelay = sleepFor,
                                                double gitTimeout = DefaultGitTimeout,
                                                GitCommand::Interruption *interruption = nullptr);

// scanRepositoryImpl() from a first attempt, with its time limit when git ran out of it.
RepositoryRead read(const QString &path, double gitTimeout = DefaultGitTimeout);

// The lower-cased GitHub "owner/repo" of every remote in the output of `git remote -v`.
QSet<QString> gitHubOwnerRepos(const QString &remoteOutput);
// The GitHub "owner/repo" that origin's fetch URL names in the output of `git remote -v`, letter
// case as written; none without origin or when it is not on GitHub.
std::optional<QString> originOwnerRepo(const QString &remoteOutput);

} // namespace RepositorySnapshotScan
