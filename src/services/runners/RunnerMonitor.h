#pragma once

#include "models/GitHubRunnerScanResult.h"
#include "models/GitHubRunnerStatus.h"
#include "services/core/AppConfiguration.h"
#include "services/core/BackgroundTasks.h"
#include "services/runners/RunnerApiBudget.h"
#include "services/runners/RunnerRepositoryDiscovery.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// The app's picture of its self-hosted GitHub Actions runners, one per process, handed to the
// menu-bar controller, the main view and the settings window. It decides when to scan (at start,
// on a repeating timer, on request), finds the repositories and scans them in the background,
// publishes the result on the main thread and keeps the last non-empty picture, with the time of
// its last listing, in the snapshot cache, from which it starts. At most one scan runs at a time; the timer
// follows the API budget's interval, which is never shorter than the configured one. Main thread only.
class RunnerMonitor : public QObject
{
    Q_OBJECT

public:
    // Runs one scan of the given slugs with the optional name prefix; called off the main thread.
    // The repositories it names as failed are among those slugs and list no runners.
    using ScanHandler
        = std::function<GitHubRunnerScanResult(const QStringList &, const std::optional<QString> &)>;
    // The slugs to scan for a configuration, with the runner files that could not be read;
    // called off the main thread.
    using SlugResolver = std::function<RunnerRepositoryDiscovery::Found(const AppConfiguration &)>;

    struct Dependencies
    {
        // Start the timer and force a first refresh from the constructor.
        bool autoStart = true;
        // Stretches the timer to the API budget; the default scan handler spends it.
        std::shared_ptr<RunnerApiBudget> apiBudget = std::make_shared<RunnerApiBudget>();
        ScanHandler scanHandler = budgetedScanHandler(apiBudget);
        SlugResolver slugResolver = defaultSlugResolver();
        // Called once, in the constructor.
        std::function<std::optional<GitHubRunnerScanResult>()> cacheLoader = defaultCacheLoader();
        std::function<void(const GitHubRunnerScanResult &)> cacheSaver = defaultCacheSaver();
        std::function<void()> cacheClearer = defaultCacheClearer();
        // Timer milliseconds per configured second of refresh interval; tests shrink it.
        int millisecondsPerSecond = 1000;
        // The time for empty pictures; may be called from any thread.
        std::function<QDateTime()> now = [] {
            return QDateTime::currentDateTimeUtc();
        };
    };

    // Scans through `budget`, with `tools` for the commands.
    static ScanHandler budgetedScanHandler(std::shared_ptr<RunnerApiBudget> budget,
                                           RunnerScanner::Tools tools = {});
    static SlugResolver defaultSlugResolver();
    static std::function<std::optional<GitHubRunnerScanResult>()> defaultCacheLoader();
    static std::function<void(const GitHubRunnerScanResult &)> defaultCacheSaver();
    static std::function<void()> defaultCacheClearer();

    // `configurationProvider` returns the live configuration each time it is called (the app
    // passes one that reads the scanner's).
    explicit RunnerMonitor(std::function<AppConfiguration()> configurationProvider,
                           QObject *parent = nullptr);
    RunnerMonitor(std::function<AppConfiguration()> configurationProvider, Dependencies dependencies,
                  QObject *parent = nullptr);
    ~RunnerMonitor() override;

    // The runners of the last refresh, in the scan's order.
    const QList<GitHubRunnerStatus> &runners() const { return m_runners; }
    // The error texts of the last refresh.
    const QStringList &errors() const { return m_errors; }
    // The runner files the last refresh's discovery could not read, one line each.
    const QStringList &runnerFileProblems() const { return m_runnerFileProblems; }
    bool isRefreshing() const { return m_isRefreshing; }
    // How many repositories the last published scan looked at; 0 before the first, when none
    // was found and while monitoring is off.
    int scannedRepoCount() const { return m_scannedRepoCount; }
    // When the runners were last published; absent before the first refresh.
    const std::optional<QDateTime> &lastRefresh() const { return m_lastRefresh; }
    // The running refresh timer's interval in milliseconds; none without a timer.
    std::optional<int> refreshTimerInterval() const;
    // Seconds between refreshes: the configured interval, stretched to the API budget; none
    // without a timer.
    std::optional<qint64> effectiveRefreshIntervalSeconds() const;
    // The effective interval is longer than the configured one.
    bool isRefreshIntervalStretched() const;

    // Replaces the refresh timer from the configuration's runner settings.
    void startPeriodicRefresh();
    // Rebuilds the timer and forces a refresh, after the switch or the interval changed.
    void restartMonitoring();
    // Starts a refresh, or remembers one more when `force` and one is running. With monitoring
    // off it empties the picture and the cache at once.
    void refreshNow(bool force);

Q_SIGNALS:
    // Any of runners, errors, runnerFileProblems, isRefreshing or lastRefresh changed.
    void changed();

private:
    // An unchanged listing only moves the time its runners were last seen; that is written at
    // most this often while running, and when the monitor goes, instead of at every refresh.
    static constexpr qint64 kListingTimeSaveSeconds = 300;
    void persistSnapshot();

    void publish(const GitHubRunnerScanResult &result, const QStringList &slugs,
                 const QStringList &runnerFileProblems);
    // The timer interval for `seconds`, scaled and clamped.
    int timerInterval(qint64 seconds) const;
    // Follows the budget's interval after a scan; a timer left as it is keeps its phase.
    void applyBudgetInterval();

    std::function<AppConfiguration()> m_configurationProvider;
    Dependencies m_dependencies;
    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
    QTimer *m_refreshTimer = nullptr;
    qint64 m_configuredIntervalSeconds = 0;
    qint64 m_effectiveIntervalSeconds = 0;
    bool m_queuedRefresh = false;
    std::optional<GitHubRunnerScanResult> m_lastPersistedSnapshot;

    QList<GitHubRunnerStatus> m_runners;
    QStringList m_errors;
    QStringList m_runnerFileProblems;
    int m_scannedRepoCount = 0;
    bool m_isRefreshing = false;
    std::optional<QDateTime> m_lastRefresh;
};
