/*
 * Wraps RunnerScanner::scan in a command runner that counts API calls and watches for rate limits.
 * Two values are kept under a mutex: the API call count of the last scan the limit did not cut
 * short, which effectiveIntervalSeconds turns into a minimum interval, and a pause deadline set
 * when gh reports a rate limit. While that deadline lies ahead, scan returns at once without
 * running gh. The clock is injectable.
 */
#include "services/runners/RunnerApiBudget.h"

#include "services/runners/RunnerCommands.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <memory>

namespace {

// What a call that the limit stopped answers; every scan error that carries it is the limit's.
const QLatin1String LimitedMarker("GitHub API rate limit reached");

// Only runs whose executable's file name is exactly "gh" and whose first argument is "api" are
// counted and cut off; any other command passes straight through.
bool isApiCall(const QString &executable, const QStringList &arguments)
{
    return QFileInfo(executable).fileName() == QLatin1String("gh")
        && arguments.value(0) == QLatin1String("api");
}

} // namespace

RunnerApiBudget::RunnerApiBudget(Clock now)
    : m_now(std::move(now))
{ }

RunnerApiBudget::Clock RunnerApiBudget::defaultClock()
{
    return [] {
        return QDateTime::currentDateTimeUtc();
    };
}

GitHubRunnerScanResult RunnerApiBudget::scan(const QStringList &slugs, const std::optional<QString> &prefix,
                                             RunnerScanner::Tools tools)
{
    if (const std::optional<QDateTime> until = pausedUntil())
        return GitHubRunnerScanResult(m_now(), {}, { pauseMessage(*until) },
                                      RunnerScanner::normalizeRepoSlugs(slugs));

    struct Tally
    {
        int calls = 0;
        bool limited = false;
    };
    // The scan runs its commands one after another on this thread.
    const auto tally = std::make_shared<Tally>();
    const RunnerCommands::Runner inner = tools.runner;
    tools.runner = [inner, tally](const QString &executable, const QStringList &arguments) {
        if (!isApiCall(executable, arguments))
            return inner(executable, arguments);
        CommandResult result;
        // Once one call hits the limit, later API calls are not made. Each one, and the call that
        // hit the limit, is answered with a failure that carries LimitedMarker.
        if (!tally->limited) {
            ++tally->calls;
            result = inner(executable, arguments);
            if (!isRateLimit(result))
                return result;
            tally->limited = true;
        }
        result.terminationStatus = 1;
        result.standardOutput.clear();
        result.standardError = LimitedMarker;
        return result;
    };
    const GitHubRunnerScanResult result = RunnerScanner::scan(slugs, prefix, tools);

    std::optional<QDateTime> until;
    if (tally->limited) {
        // The rate_limit endpoint does not count against the quota.
        const QString gh = resolveExecutable(tools.ghCandidates, QStringLiteral("gh"));
        const CommandResult limits = inner(gh, { QStringLiteral("api"), QStringLiteral("rate_limit") });
        const QDateTime now = m_now();
        until = RunnerCommands::succeeded(limits) ? parseReset(limits.standardOutput) : std::nullopt;
        // A failed rate_limit call, an unusable reset, or a reset already past falls back to a
        // pause of FallbackPauseSeconds from now.
        if (!until || *until <= now)
            until = now.addSecs(FallbackPauseSeconds);
    }
    {
        QMutexLocker locker(&m_mutex);
        // A scan cut short by the limit says nothing about what a whole tick costs.
        if (until)
            m_pausedUntil = until;
        else
            m_lastScanCalls = tally->calls;
    }
    if (!until)
        return result;

    // The pause message comes first and stands in for every error containing the marker, so a
    // cut-off scan shows one pause error, not one error per skipped repository.
    QStringList errors { pauseMessage(*until) };
    for (const QString &error : result.errors()) {
        if (!error.contains(LimitedMarker))
            errors.append(error);
    }
    return GitHubRunnerScanResult(result.generatedAt(), result.runners(), errors, result.failedRepoSlugs());
}

qint64 RunnerApiBudget::effectiveIntervalSeconds(qint64 configuredSeconds) const
{
    if (configuredSeconds < 1)
        return configuredSeconds;
    const qint64 calls = lastScanCalls();
    // Ticks an hour may take at most HourlyShare calls: one tick per 3600 * calls / share seconds.
    const qint64 needed = (calls * 3600 + HourlyShare - 1) / HourlyShare;
    return std::max(configuredSeconds, needed);
}

int RunnerApiBudget::lastScanCalls() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastScanCalls;
}

std::optional<QDateTime> RunnerApiBudget::pausedUntil() const
{
    const QDateTime now = m_now();
    QMutexLocker locker(&m_mutex);
    // The clock is read before locking. An expired deadline stays stored but is reported as none.
    if (m_pausedUntil && now < *m_pausedUntil)
        return m_pausedUntil;
    return std::nullopt;
}

bool RunnerApiBudget::isRateLimit(const CommandResult &result)
{
    if (RunnerCommands::succeeded(result))
        return false;
    // Both streams are joined, so the status and the message match whichever stream each lands in.
    // Both a 403 or 429 and "rate limit", in any letter case, are required.
    const QString text = result.standardError + u'\n' + result.standardOutput;
    return (text.contains(QLatin1String("HTTP 403")) || text.contains(QLatin1String("HTTP 429")))
        && text.contains(QLatin1String("rate limit"), Qt::CaseInsensitive);
}

std::optional<QDateTime> RunnerApiBudget::parseReset(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    const QJsonObject root = document.object();
    // Reads resources.core from the rate_limit document, and falls back to a top-level rate object
    // when core is absent or empty.
    QJsonObject core
        = root.value(QLatin1String("resources")).toObject().value(QLatin1String("core")).toObject();
    if (core.isEmpty())
        core = root.value(QLatin1String("rate")).toObject();
    const QJsonValue reset = core.value(QLatin1String("reset"));
    // With quota left the limit was a secondary one, which the quota's reset time does not cover.
    if (!reset.isDouble() || core.value(QLatin1String("remaining")).toDouble(0) > 0)
        return std::nullopt;
    // reset is read as epoch seconds; any fractional part is dropped.
    return QDateTime::fromSecsSinceEpoch(qint64(reset.toDouble()), Qt::UTC);
}

QString RunnerApiBudget::pauseMessage(const QDateTime &until)
{
    // Starting with LimitedMarker lets scan's error filter recognise this message; the time is
    // shown in local HH:mm.
    return LimitedMarker + QLatin1String("; runner checks paused until ")
        + until.toLocalTime().toString(QStringLiteral("HH:mm"));
}
