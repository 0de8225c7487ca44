/*
 * Turns the runner list, error strings and timings into the header's badge values, colours and
 * tooltips and the panel's empty-state message. emptyStateText() recognises two shapes of gh
 * failure message by fixed prefix and suffix and rewords them, while emptyStateTooltip() lists
 * every other error. elapsedText() formats spans with at most two units and also backs
 * refreshIntervalTooltip().
 */
#include "views/runners/RunnerPanelSummary.h"

#include "views/runners/RunnerTableOrder.h"

#include <cerrno>
#include <cstring>

namespace RunnerPanelSummary {

QString onlineBadgeValue(const QList<GitHubRunnerStatus> &runners)
{
    return QString::number(RunnerTableOrder::onlineCount(runners)) + QLatin1Char('/')
        + QString::number(runners.size());
}

StatusColor onlineBadgeColor(const QList<GitHubRunnerStatus> &runners)
{
    // Without the emptiness test an empty list would count as all online; with it, "0/0" shows
    // orange.
    const bool allOnline = !runners.isEmpty() && RunnerTableOrder::onlineCount(runners) == runners.size();
    return allOnline ? StatusColor::Green : StatusColor::Orange;
}

StatusColor busyBadgeColor(int busyCount)
{
    return busyCount >= 1 ? StatusColor::Orange : StatusColor::Secondary;
}

QString busyRunnerNames(const QList<GitHubRunnerStatus> &runners)
{
    QStringList names;
    for (const GitHubRunnerStatus &runner : runners) {
        if (runner.isBusyNow())
            names.append(runner.name());
    }
    return names.join(QLatin1String(", "));
}

QString errorTooltip(const QStringList &errors)
{
    return errors.join(QLatin1Char('\n'));
}

QString refreshIntervalTooltip(qint64 seconds, bool stretched)
{
    const QString every = QLatin1String("Checks every ")
        + elapsedText(QDateTime::fromSecsSinceEpoch(0), QDateTime::fromSecsSinceEpoch(seconds));
    return stretched ? every + QLatin1String(", stretched to stay within the GitHub API budget") : every;
}

namespace {

const QLatin1String GhApiFailed("gh api failed for ");
const QLatin1String LaunchFailed(": Failed to launch command: ");

bool ghNotFound(const QString &error)
{
    // The system's "file not found" message, computed once in the local encoding, is what a failed
    // launch of a missing gh executable ends with.
    static const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
    return error.startsWith(GhApiFailed) && error.endsWith(LaunchFailed + missing);
}

} // namespace

QString emptyStateText(const QStringList &errors, int scannedRepoCount)
{
    // Without errors, the count picks the message; 0 or a negative count falls through to the
    // configuration hint.
    if (errors.isEmpty() && scannedRepoCount == 1)
        return QStringLiteral("No self-hosted runners in the configured repository.");
    if (errors.isEmpty() && scannedRepoCount > 1)
        return QLatin1String("No self-hosted runners in the ") + QString::number(scannedRepoCount)
            + QLatin1String(" configured repositories.");
    if (errors.isEmpty())
        return QStringLiteral(
            "No runner data yet. Configure repos in Settings > Display > Runner Monitoring.");
    const QString &first = errors.constFirst();
    if (ghNotFound(first))
        return QStringLiteral("gh was not found; install the GitHub CLI to see runners.");
    // "gh api failed for <owner/repo>: <what gh or the API said>"; a slug holds no ": ".
    if (first.startsWith(GhApiFailed)) {
        // The search starts after the prefix, so a found ": " always gives colon > 0; -1 means no
        // separator and the raw error is shown. "gh api failed for owner/repo: HTTP 404" becomes
        // "Could not list the runners of owner/repo: HTTP 404".
        const qsizetype colon = first.indexOf(QLatin1String(": "), GhApiFailed.size());
        if (colon > 0)
            return QLatin1String("Could not list the runners of ")
                + first.mid(GhApiFailed.size(), colon - GhApiFailed.size()) + QLatin1String(": ")
                + first.mid(colon + 2);
    }
    return first;
}

QString emptyStateTooltip(const QStringList &errors)
{
    // The first error is the one emptyStateText() shows, so the tooltip holds the rest and is
    // empty when there is a single error.
    return errorTooltip(errors.mid(1));
}

QString elapsedText(const QDateTime &since, const QDateTime &now)
{
    // A negative span, meaning `since` lies after `now`, is clamped so it reads "0 sec".
    const qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    const auto unit = [](qint64 value, const char *singular, const char *plural) -> QString {
        // Only "day" has a distinct plural; the other units read the same for any count.
        return QString::number(value) + QLatin1Char(' ') + QLatin1String(value == 1 ? singular : plural);
    };
    if (seconds < 60)
        return unit(seconds, "sec", "sec");
    const auto pair = [](const QString &first, qint64 rest, const QString &restText) -> QString {
        // A zero remainder is dropped, so 120 s reads "2 min" rather than "2 min, 0 sec".
        return rest == 0 ? first : first + QLatin1String(", ") + restText;
    };
    if (seconds < 3600)
        return pair(unit(seconds / 60, "min", "min"), seconds % 60, unit(seconds % 60, "sec", "sec"));
    if (seconds < 86400)
        return pair(unit(seconds / 3600, "hr", "hr"), (seconds % 3600) / 60,
                    unit((seconds % 3600) / 60, "min", "min"));
    // Each tier keeps only the next unit down: 183600 s is 2 days with 10800 s left, giving "2
    // days, 3 hr", and 3930 s reads "1 hr, 5 min" with its seconds dropped.
    return pair(unit(seconds / 86400, "day", "days"), (seconds % 86400) / 3600,
                unit((seconds % 86400) / 3600, "hr", "hr"));
}

} // namespace RunnerPanelSummary
