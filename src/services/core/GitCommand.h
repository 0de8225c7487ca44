#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Runs git synchronously: /usr/bin/git with a fixed environment (HOME, GIT_TERMINAL_PROMPT=0,
// GIT_OPTIONAL_LOCKS=0, LC_ALL=C and a system-first PATH; nothing else is inherited) and a time
// limit. Every failure writes one line to the scan log and gives no result:
//   "EXCEPTION git <args> at <repo> — <error>"     git could not be started
//   "TIMEOUT git <args> at <repo>"                  still running at the limit (then ended)
//   "EMPTY git <args> at <repo> (exit 0 but no stdout)"
//   "FAIL(<status>) git <args> at <repo> — <stderr>"
// A git the application ended itself because it is quitting is no failure: it writes only
// "CANCELLED git <args> at <repo>", and one it refused to start on quitting writes nothing.
// <args> are the command's own arguments joined by blanks, never the -C/--git-dir prefix.
// Standard output is kept up to 16 MiB and standard error up to 1 MiB; what came past that is
// dropped and marked with a last line "[… N bytes cut]".
//
// Blocks the calling thread (at most timeout + 2.05 s); never call it on the main thread.
namespace GitCommand {

// The time limit of a git run, in seconds, wherever a caller has no reason for another.
inline constexpr double DefaultTimeout = 15.0;

// How one run of git ended, for callers that word failures themselves. Nothing is logged.
struct Execution
{
    // Why git could not be started; the other fields are then unset.
    std::optional<QString> startError;
    // Still running at the time limit; it was then ended.
    bool timedOut = false;
    // The application ended git, or refused to start it, because it is quitting (startError is
    // then set too). A run that succeeded all the same is not cancelled.
    bool cancelled = false;
    int exitStatus = -1;
    bool exitedBySignal = false;
    // Decoded as in run(); standard error with white space trimmed from both ends.
    QString standardOutput;
    QString standardError;
    // Standard output as git wrote it, undecoded and untrimmed (up to the same limit): git's
    // paths are bytes, and a name that is not valid UTF-8 survives only here.
    QByteArray standardOutputBytes;

    bool succeeded() const { return !startError && !timedOut && exitStatus == 0 && !exitedBySignal; }
};

// Whether git may take locks it does not need (such as refreshing the index on status).
enum class OptionalLocks { Skip, Allow };

// Runs git with exactly `executableArgs` and the fixed environment.
Execution execute(const QStringList &executableArgs, double timeout,
                  OptionalLocks optionalLocks = OptionalLocks::Skip);
// The same with arguments as bytes, handed to git unchanged (file names that are not UTF-8).
Execution executeWithRawArguments(const QList<QByteArray> &executableArgs, double timeout,
                                  OptionalLocks optionalLocks = OptionalLocks::Skip);

// Why a run gave no result without git having answered: the answer may differ next time.
enum class Interruption {
    None,
    // Still running at the time limit.
    TimedOut,
    // Cancelled because the application is quitting (see Execution).
    Cancelled,
};

// Runs git with exactly `executableArgs`; `logRepoPath` and `logicalArgs` only name the run in log
// lines. On exit 0 returns standard output (decoded as UTF-8, invalid bytes as replacement
// characters) with line feeds and carriage returns stripped from both ends, blanks kept. An
// empty result counts as a failure ("EMPTY") unless `allowEmpty`. A non-null `interruption` is
// set to whether and how the run was cut short. A non-null `outputBytes` receives standard
// output undecoded and untrimmed whenever a result is returned.
std::optional<QString> run(const QStringList &executableArgs, const QString &logRepoPath,
                           const QStringList &logicalArgs, double timeout, bool allowEmpty,
                           Interruption *interruption = nullptr, QByteArray *outputBytes = nullptr);

// git -C <repoPath> <args...>
std::optional<QString> runInRepository(const QString &repoPath, const QStringList &args, double timeout,
                                       bool allowEmpty, Interruption *interruption = nullptr,
                                       QByteArray *outputBytes = nullptr);

// git --git-dir <repoPath>/.git --work-tree <repoPath> <args...>
std::optional<QString> runWithExplicitGitDir(const QString &repoPath, const QStringList &args, double timeout,
                                             bool allowEmpty, Interruption *interruption = nullptr,
                                             QByteArray *outputBytes = nullptr);

// The git that runs: /usr/bin/git unless a test replaced it.
QString executable();
// The PATH git runs with, system directories first.
QString searchPath();

// Runs `executable` in place of /usr/bin/git (a bare name is looked up in git's PATH); an empty
// text restores git.
void setExecutableForTesting(const QString &executable);

} // namespace GitCommand
