/*
 * Finds gh among a fixed list of candidate paths, caching the first hit under a mutex, then runs
 * it as a child process with a replaced environment and a time limit. A run that overruns is
 * stopped with SIGTERM and, if it is still alive, SIGKILL. The result separates not found, failed
 * launch, timeout and a normal exit with its captured output. run looks up the executable on each
 * call, so the search happens only when a run is first needed.
 */
#include "services/github/GitHubCliClient.h"

#include "models/HomePath.h"
#include "platform/ChildProcess.h"
#include "platform/ProcessOutput.h"
#include "platform/ProcessTimings.h"
#include "services/core/CommandRunner.h"
#include "services/core/ScanLog.h"

#include <QMutexLocker>

#include <csignal>

namespace {

using Clock = ChildProcess::Clock;

} // namespace

QStringList GitHubCliClient::defaultCandidates()
{
    return { QStringLiteral("/opt/homebrew/bin/gh"), QStringLiteral("/usr/local/bin/gh"),
             QStringLiteral("/usr/bin/gh"), HomePath::home() + QLatin1String("/.local/bin/gh") };
}

QStringList GitHubCliClient::environment()
{
    // PATH is toolSearchPath joined with ':', the same list passed to child.start. LC_ALL=C keeps
    // gh's messages in the C locale whatever the user's settings are.
    return { QLatin1String("HOME=") + HomePath::home(), QLatin1String("PATH=") + toolSearchPath().join(u':'),
             QStringLiteral("LC_ALL=C"), QStringLiteral("GH_NO_UPDATE_NOTIFIER=1") };
}

GitHubCliClient::GitHubCliClient(QStringList candidates, double timeoutSeconds)
    : m_candidates(std::move(candidates))
    , m_timeoutSeconds(timeoutSeconds)
{ }

std::optional<QString> GitHubCliClient::executablePath()
{
    // The mutex makes concurrent callers share one cached result and one missing-report flag.
    QMutexLocker locker(&m_searchMutex);
    if (m_executable)
        return m_executable;
    // A gh installed while the app runs is found by the next call.
    const QString found = resolveExecutable(m_candidates, QString());
    // Only a hit is cached; a miss searches again on the next call.
    if (!found.isEmpty()) {
        m_executable = found;
        return m_executable;
    }
    // The flag is set after the first miss, so the log line is written once per client even though
    // the search repeats.
    if (!m_reportedMissing)
        ScanLog::write(QStringLiteral("GITHUB gh CLI not found in known paths"));
    m_reportedMissing = true;
    return std::nullopt;
}

GitHubCliRun GitHubCliClient::run(const QStringList &arguments)
{
    GitHubCliRun result;
    const std::optional<QString> executable = executablePath();
    // The default outcome of the result is NotFound.
    if (!executable)
        return result;

    ChildProcess child;
    if (!child.start(*executable, arguments, environment(), toolSearchPath())) {
        result.outcome = GitHubCliRun::Outcome::LaunchFailed;
        result.launchError = child.errorString();
        return result;
    }

    // On timeout, SIGKILL follows only when the child has not exited within the short wait after
    // SIGTERM. A timed-out run returns no status and no output.
    if (!child.waitForExit(Clock::now() + ProcessTimings::limit(m_timeoutSeconds))) {
        child.signalGroup(SIGTERM);
        if (!child.waitForExit(Clock::now() + ProcessTimings::scaled(0.05))) {
            child.signalGroup(SIGKILL);
            child.waitForExit(Clock::now() + ProcessTimings::scaled(1.0));
        }
        child.waitForFinished(Clock::now() + ProcessTimings::scaled(2.0));
        result.outcome = GitHubCliRun::Outcome::TimedOut;
        return result;
    }

    // Exited is reported whether or not this wait succeeds; the status and output are then read
    // from the child.
    child.waitForFinished(Clock::now() + ProcessTimings::scaled(2.0));
    result.outcome = GitHubCliRun::Outcome::Exited;
    result.exitStatus = child.terminationStatus();
    result.standardOutput = child.standardOutput();
    result.standardOutputCut = child.standardOutputCut();
    result.standardError = ProcessOutput::standardErrorText(child.standardError());
    return result;
}
