/*
 * Wraps one git run in three layers. execute encodes text arguments as UTF-8.
 * executeWithRawArguments starts git through ChildProcess and fills an Execution. run maps that
 * Execution onto at most one scan-log line and an optional result. runInRepository and
 * runWithExplicitGitDir only prepend location arguments before calling run, so log lines still
 * show just the caller's own arguments. The executable override is the only mutable shared state,
 * guarded by a mutex because git is started from worker threads.
 */
#include "services/core/GitCommand.h"

#include "models/HomePath.h"
#include "platform/ChildProcess.h"
#include "platform/ProcessOutput.h"
#include "platform/ProcessTimings.h"
#include "services/core/ScanLog.h"

#include <mutex>

namespace GitCommand {

namespace {

using Clock = ChildProcess::Clock;

const QString DefaultExecutable = QStringLiteral("/usr/bin/git");
const QString SearchPath = QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:/opt/homebrew/bin");
// Em dash with spaces around it; separates a log line's command from its error text.
const QString Dash = QStringLiteral(" \u2014 ");

// Guards s_executable, because executable() is read by every thread that starts git while a test
// may set it.
std::mutex s_executableMutex;
QString s_executable;

} // namespace

QString executable()
{
    std::lock_guard lock(s_executableMutex);
    // An empty override counts as none, which is how an empty text restores the default git.
    return s_executable.isEmpty() ? DefaultExecutable : s_executable;
}

namespace {

QStringList environment(OptionalLocks optionalLocks)
{
    QStringList entries { QLatin1String("HOME=") + HomePath::home(),
                          QStringLiteral("GIT_TERMINAL_PROMPT=0") };
    // Added only for Skip; with Allow, git may take optional locks such as refreshing the index.
    if (optionalLocks == OptionalLocks::Skip)
        entries.append(QStringLiteral("GIT_OPTIONAL_LOCKS=0"));
    entries << QStringLiteral("LC_ALL=C") << QLatin1String("PATH=") + SearchPath;
    return entries;
}

} // namespace

Execution execute(const QStringList &executableArgs, double timeout, OptionalLocks optionalLocks)
{
    QList<QByteArray> encoded;
    encoded.reserve(executableArgs.size());
    for (const QString &argument : executableArgs)
        encoded.append(argument.toUtf8());
    return executeWithRawArguments(encoded, timeout, optionalLocks);
}

Execution executeWithRawArguments(const QList<QByteArray> &executableArgs, double timeout,
                                  OptionalLocks optionalLocks)
{
    Execution execution;
    ChildProcess child;
    // The search path serves both as the environment's PATH and as ChildProcess's lookup list, so
    // a bare test executable resolves only through it.
    if (!child.startWithRawArguments(executable(), executableArgs, environment(optionalLocks),
                                     SearchPath.split(QLatin1Char(':')))) {
        execution.startError = child.errorString();
        // Kept so that a start refused during shutdown reads as cancelled; run() then writes no
        // log line at all.
        execution.cancelled = child.wasCancelled();
        return execution;
    }

    if (!child.waitForExit(Clock::now() + ProcessTimings::limit(timeout))) {
        // The extra wait for exit happens only when terminate returns true. A timed-out Execution
        // keeps no exit status or output either way.
        if (child.terminate(ProcessTimings::scaled(0.05)))
            child.waitForExit(Clock::now() + ProcessTimings::scaled(1.0));
        child.waitForFinished(Clock::now() + ProcessTimings::scaled(1.0));
        execution.timedOut = true;
        return execution;
    }

    // git has exited, so all it wrote is in the pipes; only a helper still holding them open can
    // make this wait run out, and then what git wrote is already read.
    child.waitForFinished(Clock::now() + ProcessTimings::scaled(2.0));

    execution.exitStatus = child.terminationStatus();
    execution.exitedBySignal = child.exitedBySignal();
    execution.standardOutput
        = ProcessOutput::standardOutputText(child.standardOutput(), child.standardOutputCut());
    execution.standardError
        = ProcessOutput::standardErrorText(child.standardError(), child.standardErrorCut());
    execution.standardOutputBytes = child.standardOutput();
    // Must follow the assignments above, because succeeded() reads exitStatus and exitedBySignal.
    // A run that was cut short by shutdown but still exited 0 counts as succeeded and keeps its
    // output.
    execution.cancelled = child.wasCancelled() && !execution.succeeded();
    return execution;
}

std::optional<QString> run(const QStringList &executableArgs, const QString &logRepoPath,
                           const QStringList &logicalArgs, double timeout, bool allowEmpty,
                           Interruption *interruption, QByteArray *outputBytes)
{
    if (interruption)
        *interruption = Interruption::None;
    // Built once for every log line; for example, args {"status", "--porcelain"} and /r give
    // "status --porcelain at /r".
    const QString command = logicalArgs.join(QLatin1Char(' ')) + QLatin1String(" at ") + logRepoPath;

    // run always skips optional locks, since it takes no parameter to allow them.
    const Execution execution = execute(executableArgs, timeout);
    // Checked before startError, because a start refused during shutdown sets both fields; only a
    // git actually ended by the application gets the CANCELLED line.
    if (execution.cancelled) {
        // Ended by the application on its way out: worth a note, not a failure.
        if (!execution.startError)
            ScanLog::write(QLatin1String("CANCELLED git ") + command);
        if (interruption)
            *interruption = Interruption::Cancelled;
        return std::nullopt;
    }
    if (execution.startError) {
        ScanLog::write(QLatin1String("EXCEPTION git ") + command + Dash + *execution.startError);
        return std::nullopt;
    }
    if (execution.timedOut) {
        ScanLog::write(QLatin1String("TIMEOUT git ") + command);
        if (interruption)
            *interruption = Interruption::TimedOut;
        return std::nullopt;
    }
    if (execution.exitStatus != 0) {
        ScanLog::write(QLatin1String("FAIL(") + QString::number(execution.exitStatus)
                       + QLatin1String(") git ") + command + Dash + execution.standardError);
        return std::nullopt;
    }
    // Tested on the decoded, trimmed text, so output made only of line breaks also counts as
    // empty.
    if (execution.standardOutput.isEmpty() && !allowEmpty) {
        ScanLog::write(QLatin1String("EMPTY git ") + command + QLatin1String(" (exit 0 but no stdout)"));
        return std::nullopt;
    }
    // Written only on this success path; every failure return leaves *outputBytes untouched.
    if (outputBytes)
        *outputBytes = execution.standardOutputBytes;
    return execution.standardOutput;
}

std::optional<QString> runInRepository(const QString &repoPath, const QStringList &args, double timeout,
                                       bool allowEmpty, Interruption *interruption, QByteArray *outputBytes)
{
    // -C makes git change into repoPath before it does anything else, while the log line names
    // only args.
    return run(QStringList { QStringLiteral("-C"), repoPath } + args, repoPath, args, timeout, allowEmpty,
               interruption, outputBytes);
}

std::optional<QString> runWithExplicitGitDir(const QString &repoPath, const QStringList &args, double timeout,
                                             bool allowEmpty, Interruption *interruption,
                                             QByteArray *outputBytes)
{
    // Names the .git directory and the work tree directly, so git does not search upward from a
    // directory for the repository.
    const QStringList prefix { QStringLiteral("--git-dir"), repoPath + QLatin1String("/.git"),
                               QStringLiteral("--work-tree"), repoPath };
    return run(prefix + args, repoPath, args, timeout, allowEmpty, interruption, outputBytes);
}

void setExecutableForTesting(const QString &executable)
{
    std::lock_guard lock(s_executableMutex);
    s_executable = executable;
}

QString searchPath()
{
    return SearchPath;
}

} // namespace GitCommand
