/*
 * Starts one tool as a ChildProcess with a fixed environment built from toolSearchPath(), waits
 * under a time limit, and then collects its capped output into a CommandResult. The optional test
 * hook runs after the start and before the limit's deadline is read, so a test can hold the limit
 * back. resolveExecutable only checks candidate paths on disk and starts nothing.
 */
#include "services/core/CommandRunner.h"

#include "models/HomePath.h"
#include "platform/ChildProcess.h"
#include "platform/ProcessOutput.h"
#include "platform/ProcessTimings.h"

#include <QFileInfo>

#include <csignal>

namespace {

using Clock = ChildProcess::Clock;

// Empty unless a test sets it; each runCommand reads it without a lock, which is why it may only
// change while no run is in progress.
std::function<void()> s_limitStartHook;

} // namespace

QStringList toolSearchPath()
{
    return { QStringLiteral("/opt/homebrew/bin"),
             QStringLiteral("/usr/local/bin"),
             QStringLiteral("/usr/bin"),
             QStringLiteral("/bin"),
             QStringLiteral("/usr/sbin"),
             QStringLiteral("/sbin"),
             HomePath::home() + QLatin1String("/.local/bin") };
}

CommandResult runCommand(const QString &executable, const QStringList &args, const QString &cwd,
                         double timeout)
{
    const QStringList path = toolSearchPath();
    // The same list gives both the PATH entry and the directories ChildProcess searches, so a bare
    // executable name resolves only through these seven directories.
    const QStringList environment { QLatin1String("HOME=") + HomePath::home(),
                                    QLatin1String("PATH=") + path.join(QLatin1Char(':')),
                                    QStringLiteral("LC_ALL=C"), QStringLiteral("CI=true"),
                                    QStringLiteral("COREPACK_ENABLE_NETWORK=0") };

    CommandResult result;
    ChildProcess child;
    if (!child.start(executable, args, environment, path, cwd)) {
        result.launchError = QLatin1String("Failed to launch command: ") + child.errorString();
        return result;
    }

    if (s_limitStartHook)
        s_limitStartHook();
    // The deadline is read after the hook returns, so time a test spends in the hook does not
    // count against the child.
    if (!child.waitForExit(Clock::now() + ProcessTimings::limit(timeout))) {
        result.timedOut = true;
        child.terminate(ProcessTimings::scaled(0.05));
    }
    // Reached on both paths: after a normal exit it drains the pipes, and after a timeout it waits
    // for the ended child. Either way it waits at most the scaled 2 s.
    child.waitForFinished(Clock::now() + ProcessTimings::scaled(2.0));

    // Only a child that survived SIGKILL for 2 s is not gone here: it is reported as killed, and
    // reaped in the background once it is.
    result.terminationStatus = child.hasExited() ? child.terminationStatus() : SIGKILL;
    result.standardOutput
        = ProcessOutput::standardOutputText(child.standardOutput(), child.standardOutputCut());
    result.standardError = ProcessOutput::standardErrorText(child.standardError(), child.standardErrorCut());
    return result;
}

void setLimitStartHookForTesting(std::function<void()> hook)
{
    s_limitStartHook = std::move(hook);
}

QString resolveExecutable(const QStringList &candidates, const QString &fallback)
{
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // isFile() rejects directories even when they carry the execute bit, and a missing path
        // fails both tests; the first match in list order wins.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    // Also the result for an empty candidate list.
    return fallback;
}
