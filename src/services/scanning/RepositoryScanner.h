#pragma once

#include "models/GitRepository.h"
#include "models/RepositoryRead.h"
#include "models/RepositoryReadProblem.h"
#include "services/core/AppConfiguration.h"
#include "services/core/BackgroundTasks.h"
#include "services/github/GitHubBridgeStreamMessage.h"
#include "services/github/GitHubIssueRefreshPolicy.h"
#include "services/github/GitHubRepoScanResult.h"
#include "services/scanning/FastForwardFailures.h"
#include "services/scanning/FetchFailures.h"
#include "services/scanning/RepositoryReadOrder.h"
#include "services/scanning/RepositoryRefreshRequest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ConfigurationFileStatus;
class FileEventRefreshPlanner;
class FileSystemWatcher;
class FirstLaunchDiscovery;
class IssueScanLog;
class FirstPicturePublisher;
class RepositoryReadProgress;
class KeyedDebouncer;
class MonitoredRepositoryPaths;
class OwnGitRuns;
class SpacedRefreshScheduler;
class QTimer;

// The bridge client as the scanner sees it: started once, stopped once, then dropped.
class BridgeEventClient
{
public:
    virtual ~BridgeEventClient() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The engine: owns the live configuration and the repository snapshots, and turns refresh
// requests, timers, file changes and bridge events into git, dependency and issue scans.
// Every member lives on the main thread; slow work runs in BackgroundTasks and comes back to
// the main thread before it touches any state.
class RepositoryScanner : public QObject
{
    Q_OBJECT

public:
    // Blocking; called on background threads with a configured path as written. A handler that
    // gives a std::optional<GitRepository> says nothing of why a read failed.
    using ScanRepositoryHandler = std::function<RepositoryRead(const QString &path)>;
    using IssueScanHandler
        = std::function<GitHubRepoScanResult(const QString &path, GitHubIssueRefreshPolicy)>;
    using DependencyScanHandler = std::function<DependencySummary(const QString &path, bool forceRefresh)>;
    using BridgeClientFactory = std::function<std::unique_ptr<BridgeEventClient>(
        std::function<void()> connectHandler,
        std::function<void(const GitHubBridgeStreamMessage &)> messageHandler)>;

    // The engine's fixed delays, in seconds. Tests shorten them; the app uses the defaults.
    struct Timing
    {
        double queuedRequestDelay = 0.3;
        double fileWatchDebounce = 1.5;
        // Changes that never pause are still reported this long after the first of them.
        double fileWatchMaximumDelay = 5.0;
        double bridgeFullIssueRefreshDelay = 1.0;
        double bridgeIssueRefreshDelay = 2.0;
        // Events that never pause still refresh their repository this long after the first.
        double bridgeIssueRefreshMaximumDelay = 5.0;
        // Least time from the last forced full issue scan to a full issue refresh that the bridge
        // asks for (connection or resync).
        double bridgeFullIssueRefreshMinimumInterval = 60.0;
        double secondsPerScanIntervalMinute = 60.0;
        // How often the first full scan after start shows what it has so far.
        double firstPictureInterval = 1.0;
        // A lower cap on directories under live watch than the system's; tests set a small one.
        int fileWatchMaxWatches = -1;
        // Longest a full scan waits for the paths just configured to be told apart (a hung mount).
        double identityLookUpWait = 1.0;
    };

    RepositoryScanner(const AppConfiguration &configuration, bool autoStart,
                      ScanRepositoryHandler scanRepositoryHandler, IssueScanHandler issueScanHandler,
                      double fileSystemRefreshMinimumInterval, double issueRefreshInterval,
                      const Timing &timing, QObject *parent = nullptr);
    // What the application uses: the configuration file (filled by discovery on first start),
    // auto-start, the real git, dependency and issue scans, 5 s and 300 s.
    explicit RepositoryScanner(QObject *parent = nullptr);
    ~RepositoryScanner() override;

    static AppConfiguration loadInitialConfiguration();
    static std::optional<GitRepository> scanRepositoryImpl(const QString &path, int retryCount);

    // Seams set right after construction (before any work that uses them).
    void setDependencyScanHandler(DependencyScanHandler handler);
    void setBridgeClientFactory(BridgeClientFactory factory);
    // Off for scanners whose configuration must stay in memory (UI-test fixtures).
    void setPersistsConfiguration(bool persists) { m_persistsConfiguration = persists; }

    // Published state. A configured path that could not be read is listed with its read problem.
    const QList<GitRepository> &repositories() const { return m_repositories; }
    bool isScanning() const { return m_isScanning; }
    bool dependencyScanInProgress() const { return m_dependencyScanInProgress; }
    int dependencyScanCompletedCount() const { return m_dependencyScanCompletedCount; }
    int dependencyScanTotalCount() const { return m_dependencyScanTotalCount; }
    bool issueScanInProgress() const { return m_issueScanInProgress; }
    const QHash<QString, bool> &issueScanInProgressForRepo() const { return m_issueScanInProgressForRepo; }
    const QHash<QString, bool> &dependencyScanInProgressForRepo() const
    {
        return m_dependencyScanInProgressForRepo;
    }
    const QHash<QString, bool> &gitScanInProgressForRepo() const { return m_gitScanInProgressForRepo; }
    // Why the last fast-forward of `path` failed, git's own words; empty when it did not, and
    // again once a snapshot finds the repository changed since.
    QString fastForwardFailure(const QString &path) const { return m_fastForwardFailures.reason(path); }
    std::optional<QDateTime> lastIssueRefresh() const { return m_lastIssueRefresh; }
    std::optional<QDateTime> lastScan() const { return m_lastScan; }
    const AppConfiguration &configuration() const { return m_configuration; }
    // The configured paths whose last full scan gave no snapshot, each with the reason, in
    // configuration order.
    const QList<RepositoryReadProblem> &unreadableRepositories() const { return m_unreadableRepositories; }
    // Directories under live watch when the system's watch limit kept more from being watched,
    // and that limit; none while live refresh covers every repository.
    std::optional<int> fileWatchLimitWatchedCount() const { return m_fileWatchLimitWatchedCount; }
    std::optional<int> systemFileWatchLimit() const { return m_systemFileWatchLimit; }
    // The problem of a configured path in any of its spellings ("~/x", "<home>/x/").
    std::optional<RepositoryReadProblem> readProblemFor(const QString &configuredPath) const;
    // How many configured repositories have been read once; readProgressChanged() on a change.
    const RepositoryReadProgress &readProgress() const { return *m_readProgress; }

    // Publishes a ready-made list; for scanners that never scan (UI-test fixtures).
    void setRepositories(const QList<GitRepository> &repositories);

    // Replaces the live settings; callers then call saveConfiguration().
    void setConfiguration(const AppConfiguration &configuration);
    void saveConfiguration();
    // The start's failed read of the settings file and the last failed save, for the windows.
    ConfigurationFileStatus *configurationFileStatus() const { return m_configurationFileStatus; }
    // The folders the first start's discovery could not read, awaited, for the main window.
    FirstLaunchDiscovery *firstLaunchDiscovery() const { return m_firstLaunchDiscovery; }

    int dirtyRepoCount() const;

    // Full scans.
    void requestRefresh(const RepositoryRefreshRequest &request);
    std::optional<RepositoryRefreshRequest> queuedRefreshRequest() const { return m_queuedRefreshRequest; }
    std::optional<RepositoryRefreshRequest> activeRefreshRequest() const { return m_activeRefreshRequest; }

    // Dependency and issue loops.
    void refreshIssues(bool forceRefresh);
    // What the issue refresh timer does: a forced pass over every repository, unless a pass is
    // still running; that one finishes first, so a slow gh never starves the last repositories.
    void periodicIssueRefreshTick();
    void setPrioritizedIssueRepoPaths(const QStringList &paths) { m_prioritizedIssueRepoPaths = paths; }
    QList<GitRepository> prioritizedRepositories(const QList<GitRepository> &repositories) const;

    // Timers.
    void startPeriodicScan();
    void refreshIssueMonitoring();
    bool hasScanTimer() const { return m_scanTimer != nullptr; }
    bool hasIssueRefreshTimer() const { return m_issueRefreshTimer != nullptr; }
    int scanTimerIntervalMs() const;

    // Targeted refreshes and the repository list.
    void refreshGitForRepo(const QString &path);
    void syncRepo(const QString &path);
    void refreshIssuesForRepo(const QString &path);
    void refreshDependenciesForRepo(const QString &path);
    // Configured path -> the path it is monitored under (itself, for the first path to its
    // repository), as the last look-up in the background told; asks nothing of the file system.
    QHash<QString, QString> monitoredAs() const;
    // Tells the configured paths apart anew in the background, for a list about to be shown;
    // monitoredPathsChanged() follows if the answer changed.
    void lookUpMonitoredPathsAgain();
    // Adds `path` unless a configured path leads to the same repository now, which is looked at
    // in the background. `done` then runs on the main thread, unless `context` is gone by then,
    // with that configured path, or with none when `path` was added.
    using AddDone = std::function<void(const std::optional<QString> &configuredAs)>;
    void addRepo(const QString &path, QObject *context = nullptr, AddDone done = {});
    // The same for several paths at once, in order: a later one to the repository of an earlier
    // one is told the earlier path.
    using AddReposDone = std::function<void(const QList<std::optional<QString>> &configuredAs)>;
    void addRepos(const QStringList &paths, QObject *context, AddReposDone done);
    void removeRepoByPath(const QString &path);

    // File watching.
    void refreshFileWatchingPaths(bool force);
    void requestFileSystemRefresh(const QStringList &changedPaths);
    const QStringList &watchedPaths() const { return m_watchedPaths; }

    // Bridge.
    void startBridgeMonitoringIfEnabled();
    // Stops and drops the running client, then starts a new one if the settings allow it; for
    // changes of the bridge switch or credentials, which a running client would not notice.
    void restartBridgeMonitoring();
    bool hasBridgeClient() const { return m_bridgeClient != nullptr; }
    void handleBridgeStreamConnected(const QDateTime &now);
    void handleBridgeMessage(const GitHubBridgeStreamMessage &message);
    void applyBridgeEvent(const GitHubBridgeEvent &event, const QString &path);
    bool hasPendingBridgeIssueRefresh(const QString &path) const;
    bool hasPendingBridgeFullIssueRefresh() const;

Q_SIGNALS:
    // Any published value changed; the specific signals below say which.
    void changed();
    void repositoriesChanged();
    void isScanningChanged();
    void dependencyScanProgressChanged();
    void issueScanProgressChanged();
    void repositoryProgressChanged();
    void lastScanChanged();
    void lastIssueRefreshChanged();
    void configurationChanged();
    void unreadableRepositoriesChanged();
    void readProgressChanged();
    // A look-up in the background told the configured paths apart otherwise (see monitoredAs()).
    void monitoredPathsChanged();

private:
    struct DependencyLoop;
    struct IssueLoop;
    // The configuration the app starts with and how reading and first saving it went.
    struct InitialConfiguration
    {
        AppConfiguration configuration;
        std::optional<AppConfiguration::LoadFailure> loadFailure;
        std::optional<QString> saveError;
        // Folders the first start's discovery could not read.
        QStringList unreadableDirectories;
    };
    static InitialConfiguration readInitialConfiguration();
    RepositoryScanner(const InitialConfiguration &initial, QObject *parent);

    void startFileWatching();
    void noteFileWatchLimit(int watched, std::optional<int> systemLimit);
    void startPeriodicIssueRefresh();
    void startFullScan(const RepositoryRefreshRequest &request);
    void readRepositories(const RepositoryRefreshRequest &request);
    void setUnreadableRepositories(const QList<RepositoryReadProblem> &problems);
    // Updates the unreadable list after a targeted refresh of one listed repository.
    void noteTargetedRead(const QString &path, const std::optional<RepositoryReadProblem> &problem);
    // `readStamps`: when the scan started reading each path (see RepositoryReadOrder).
    void completeFullScan(const RepositoryRefreshRequest &request, const QStringList &expandedPaths,
                          const QHash<QString, QDateTime> &fetchDates,
                          const QHash<QString, int> &failureCounts, const QList<GitRepository> &merged,
                          const QHash<QString, RepositoryReadOrder::Stamp> &readStamps);
    // Publishes what the first full scan has ready so far.
    void publishScanProgress(const QList<GitRepository> &ready);
    // `merged` with the issues and dependency summaries of the published list and the issue cache.
    QList<GitRepository> withAsyncData(const QList<GitRepository> &merged, const QStringList &paths) const;

    void scheduleDependencyScan(const QList<GitRepository> &repositories, int generation);
    void runDependencyStep(const std::shared_ptr<DependencyLoop> &loop, int index);
    void checkDependenciesInTurn(const QStringList &paths);
    void fetchIssuesInTurn(const QStringList &paths);
    void scheduleIssueScan(const QList<GitRepository> &repositories, int generation,
                           GitHubIssueRefreshPolicy policy);
    void runIssueStep(const std::shared_ptr<IssueLoop> &loop, int index);
    // The running loop's paths that it has not started yet; empty when no loop runs.
    QStringList unvisitedIssuePaths() const;
    void applyIssueResult(const QString &path, const GitHubRepoScanResult &result, int loopGeneration);

    void scheduleDelayedFileSystemRefresh(double delaySeconds);
    void performFileSystemRefresh();
    void refreshForFileEvents(const QStringList &repos, const QSet<QString> &changedPaths);

    void refreshIssuesForBridgeEvent(const GitHubBridgeEvent &event, const QString &repoFullName,
                                     const QString &reason);
    // Schedules the refresh and returns the seconds until it runs.
    double scheduleBridgeFullIssueRefresh(const QString &reason);
    void refreshIssuesForBridgeEventFallback(const QString &reason);

    int indexOfRepository(const QString &path) const;
    void setRepositoryIssues(int index, const QList<GitHubIssue> &issues,
                             const QList<GitHubPullRequest> &pullRequests,
                             const std::optional<GitHubIssueFetchFailure> &failure = std::nullopt);
    // Shows a scan's outcome on the repository's card: a success's lists, or a failure's mark.
    void showIssueResult(int index, const GitHubRepoScanResult &result);
    GitRepository carriedOver(const GitRepository &fresh, const GitRepository &current) const;
    // Shows a finished dependency check unless the repository's shown result was checked later;
    // false when the repository is no longer listed.
    bool applyDependencySummary(const QString &path, const DependencySummary &summary);
    void setRepoFlag(QHash<QString, bool> &map, const QString &path, bool running);
    // Clears the path's git-refresh mark and runs the refresh queued behind it, if any.
    void finishGitRefresh(const QString &path);
    void setDependencyProgress(bool inProgress, int completed, int total);
    void setIssueScanInProgress(bool inProgress);
    QTimer *singleShot(double seconds, std::function<void()> action);

    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
    Timing m_timing;

    // Published.
    QList<GitRepository> m_repositories;
    bool m_isScanning = false;
    bool m_dependencyScanInProgress = false;
    int m_dependencyScanCompletedCount = 0;
    int m_dependencyScanTotalCount = 0;
    bool m_issueScanInProgress = false;
    QHash<QString, bool> m_issueScanInProgressForRepo;
    QHash<QString, bool> m_dependencyScanInProgressForRepo;
    QHash<QString, bool> m_gitScanInProgressForRepo;
    FastForwardFailures m_fastForwardFailures;
    FetchFailures m_fetchFailures;
    std::optional<QDateTime> m_lastIssueRefresh;
    std::optional<QDateTime> m_lastScan;
    AppConfiguration m_configuration;
    MonitoredRepositoryPaths *m_monitoredPaths = nullptr;
    QList<RepositoryReadProblem> m_unreadableRepositories;
    // Where readProblemFor() finds a path's problem without walking the list.
    QHash<QString, qsizetype> m_readProblemIndexByPath;
    ConfigurationFileStatus *m_configurationFileStatus = nullptr;
    FirstLaunchDiscovery *m_firstLaunchDiscovery = nullptr;

    // Plain state.
    QTimer *m_scanTimer = nullptr;
    QTimer *m_issueRefreshTimer = nullptr;
    std::unique_ptr<FileSystemWatcher> m_fileWatcher;
    std::optional<int> m_fileWatchLimitWatchedCount;
    std::optional<int> m_systemFileWatchLimit;
    FirstPicturePublisher *m_firstPicture = nullptr;
    RepositoryReadProgress *m_readProgress = nullptr;
    std::unique_ptr<BridgeEventClient> m_bridgeClient;
    ScanRepositoryHandler m_scanRepositoryHandler;
    IssueScanHandler m_issueScanHandler;
    // Shared with the issue scans' worker tasks, which write the results.
    std::shared_ptr<IssueScanLog> m_issueScanLog;
    DependencyScanHandler m_dependencyScanHandler;
    BridgeClientFactory m_bridgeClientFactory;
    bool m_persistsConfiguration = true;
    bool m_scanRequestedWhileScanning = false;
    std::optional<RepositoryRefreshRequest> m_queuedRefreshRequest;
    std::optional<RepositoryRefreshRequest> m_activeRefreshRequest;
    int m_dependencyScanGeneration = 0;
    int m_issueScanGeneration = 0;
    // The newest issue loop while it runs.
    std::shared_ptr<IssueLoop> m_currentIssueLoop;
    std::shared_ptr<DependencyLoop> m_currentDependencyLoop;
    QHash<QString, int> m_consecutiveScanFailuresByPath;
    QStringList m_watchedPaths;
    QHash<QString, QString> m_watchRootToRepoPath;
    QTimer *m_delayedFileSystemRefreshTask = nullptr;
    std::optional<QElapsedTimer> m_lastFileSystemRefreshAt;
    QSet<QString> m_pendingFileSystemEventPaths;
    bool m_pendingFileSystemFullScan = false;
    std::unique_ptr<FileEventRefreshPlanner> m_fileEventPlanner;
    // Shared with the reads running in the background, which take its stamps.
    std::shared_ptr<RepositoryReadOrder> m_readOrder;
    // Repositories the scanner's own git runs are in, for the file watcher.
    std::shared_ptr<OwnGitRuns> m_ownGitRuns;
    QStringList m_prioritizedIssueRepoPaths;
    QSet<QString> m_queuedGitRefreshPaths;
    SpacedRefreshScheduler *m_bridgeFullIssueRefresh = nullptr;
    KeyedDebouncer *m_bridgeIssueRefresh = nullptr;
    std::optional<QDateTime> m_bridgeLastStreamConnectedRefreshAt;
    double m_bridgeStreamConnectedRefreshMinimumInterval = 90.0;
    QSet<QString> m_queuedDependencyRefreshPaths;
    QSet<QString> m_queuedIssueRefreshPaths;
    double m_fileSystemRefreshMinimumInterval;
    double m_issueRefreshInterval;
};
