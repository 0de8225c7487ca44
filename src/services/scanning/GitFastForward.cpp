/*
 * Runs one remote-reaching git command in the repository's directory and reduces its outcome to
 * nothing or a message. Both entry points go through runStep. It marks the repository as an own
 * run, executes git with the default timeout, and logs cancelled, unstartable, timed-out and
 * failing runs to the scan log. It returns text only for failures.
 */
#include "services/scanning/GitFastForward.h"

#include "services/core/GitCommand.h"
#include "services/core/ScanLog.h"
#include "services/scanning/OwnGitRuns.h"

#include <QStringList>

namespace GitFastForward {

namespace {

std::optional<QString> runStep(const QString &repoPath, const QStringList &args,
                               const std::shared_ptr<OwnGitRuns> &ownRuns)
{
    // Kept as a local for the whole function so that the mark spans the entire git run.
    const OwnGitRuns::Run ownRun(ownRuns, repoPath);
    const QString command = QLatin1String("git ") + args.join(QLatin1Char(' '));
    const QString logged = command + QLatin1String(" at ") + repoPath;
    const QString dash = QStringLiteral(" \u2014 ");
    const GitCommand::Execution execution = GitCommand::execute(
        QStringList { QStringLiteral("-C"), repoPath } + args, GitCommand::DefaultTimeout);
    // A cancelled run yields no message; it is logged as CANCELLED only when git actually started.
    if (execution.cancelled) {
        if (!execution.startError)
            ScanLog::write(QLatin1String("CANCELLED ") + logged);
        return std::nullopt;
    }
    if (execution.startError) {
        ScanLog::write(QLatin1String("EXCEPTION ") + logged + dash + *execution.startError);
        return QLatin1String("Could not run git: ") + *execution.startError;
    }
    if (execution.timedOut) {
        ScanLog::write(QLatin1String("TIMEOUT ") + logged);
        return command + QStringLiteral(" timed out after %1 seconds").arg(GitCommand::DefaultTimeout);
    }
    if (execution.succeeded())
        return std::nullopt;
    // The exit status is logged with git's error output even when that output is empty.
    const QString status = QString::number(execution.exitStatus);
    ScanLog::write(QLatin1String("FAIL(") + status + QLatin1String(") ") + logged + dash
                   + execution.standardError);
    if (!execution.standardError.isEmpty())
        return execution.standardError;
    // When git failed silently, exit status 128 from pull gives "git pull --ff-only failed with
    // exit code 128"; a signal uses the other wording.
    return command
        + QLatin1String(execution.exitedBySignal ? " was ended by signal " : " failed with exit code ")
        + status;
}

} // namespace

std::optional<QString> fetch(const QString &repoPath, const std::shared_ptr<OwnGitRuns> &ownRuns)
{
    return runStep(
        repoPath, { QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("--quiet") }, ownRuns);
}

std::optional<QString> pull(const QString &repoPath, const std::shared_ptr<OwnGitRuns> &ownRuns)
{
    return runStep(repoPath, { QStringLiteral("pull"), QStringLiteral("--ff-only") }, ownRuns);
}

} // namespace GitFastForward
