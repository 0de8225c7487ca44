#pragma once

#include "models/GitHubRunnerScanResult.h"
#include "services/core/CommandRunner.h"
#include "services/runners/RunnerScanner.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How much of the GitHub REST quota runner monitoring may spend. Each scan's `gh api` runs are
// counted, and the refresh interval is stretched so that those runs, repeated, take no more than a
// fifth of an authenticated user's hourly quota; the rest is left to the issue fetch and the
// user's own gh. When gh reports a rate limit, the scan stops asking and runner API calls pause
// until the reset time that `gh api rate_limit` gives. Thread-safe: scans run in the background
// while the monitor reads the interval on the main thread.
class RunnerApiBudget
{
public:
    using Clock = std::function<QDateTime()>;

    // An authenticated user's REST requests per hour, and the part of it runner polling may use.
    static constexpr int HourlyQuota = 5000;
    static constexpr int HourlyShare = HourlyQuota / 5;
    // The pause when gh gives no usable reset time.
    static constexpr int FallbackPauseSeconds = 60;

    explicit RunnerApiBudget(Clock now = defaultClock());

    static Clock defaultClock();

    // One runner scan within the budget. While paused, no gh runs and the result has no runners,
    // one error and every repository failed. Otherwise RunnerScanner::scan with the tools' runner
    // wrapped: its `gh api` runs are counted, and after a rate-limit answer the scan's remaining
    // API calls are not made (those repositories fail); the result then carries one pause error in
    // place of the failures the limit caused.
    GitHubRunnerScanResult scan(const QStringList &slugs, const std::optional<QString> &prefix,
                                RunnerScanner::Tools tools = {});

    // `configuredSeconds`, or longer when the last scan's API calls, made that often, would spend
    // more than HourlyShare an hour. Below 1 (no periodic refresh) stays as it is.
    qint64 effectiveIntervalSeconds(qint64 configuredSeconds) const;
    // The `gh api` runs of the last scan that ran.
    int lastScanCalls() const;
    // Until when runner API calls are paused; none when they are not.
    std::optional<QDateTime> pausedUntil() const;

    // gh failed with HTTP 403 or 429 and a rate-limit message.
    static bool isRateLimit(const CommandResult &result);
    // The core quota's reset time from `gh api rate_limit` output, when the quota is spent.
    static std::optional<QDateTime> parseReset(const QString &json);
    // The one error shown while paused.
    static QString pauseMessage(const QDateTime &until);

private:
    mutable QMutex m_mutex;
    Clock m_now;
    int m_lastScanCalls = 0;
    std::optional<QDateTime> m_pausedUntil;
};
