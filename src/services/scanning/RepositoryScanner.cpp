/*
 * Keeps the list of repository snapshots that the interface shows and refreshes it in several
 * ways: full scans, per-repository reads triggered by file events, fast-forward syncs, periodic
 * timers and GitHub bridge messages. A full scan reads every configured path on a background
 * thread and merges the results through RepositoryRefreshSupport. It then publishes the merged
 * list on the main thread, where every change to m_repositories happens, and starts dependency and
 * issue loops that handle one repository at a time. Each loop carries a generation number, so a
 * newer loop takes over and the older one stops at its next step. Per-path in-progress maps and
 * queued-path sets let only one read of each kind run per path; a request that arrives meanwhile
 * runs once afterwards. The alive token makes posted results vanish once the scanner is destroyed.
 */
#include "services/scanning/RepositoryScanner.h"

#include "models/HomePath.h"
#include "platform/FileEventSource.h"
#include "services/core/ConfigurationFileStatus.h"
#include "services/core/GitCommand.h"
#include "services/core/RepositoryDiscovery.h"
#include "services/core/RepositoryIdentities.h"
#include "services/core/ScanLog.h"
#include "services/dependencies/DependencyScanner.h"
#include "services/github/GitHubIssueResultMerge.h"
#include "services/github/GitHubScanner.h"
#include "services/scanning/BridgeEventEdit.h"
#include "services/scanning/FileEventRefreshPlanner.h"
#include "services/scanning/FileSystemWatcher.h"
#include "services/scanning/FirstLaunchDiscovery.h"
#include "services/scanning/FirstPicturePublisher.h"
#include "services/scanning/GitFastForward.h"
#include "services/scanning/IssueScanLog.h"
#include "services/scanning/KeyedDebouncer.h"
#include "services/scanning/MonitoredRepositoryPaths.h"
#include "services/scanning/OwnGitRuns.h"
#include "services/scanning/RepositoryReadDiagnosis.h"
#include "services/scanning/RepositoryReadProgress.h"
#include "services/scanning/RepositoryRefreshSupport.h"
#include "services/scanning/RepositorySnapshotScan.h"
#include "services/scanning/SpacedRefreshScheduler.h"
#include "services/scanning/TimerInterval.h"
#include "services/scanning/UnreadableRepositoryMarker.h"
#include "services/scanning/WatchRootMapping.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Expands only the tilde. readRepositories compares this with the spelled key to decide whether a
// configured spelling can be scanned as written.
QString expanded(const QString &path)
{
    return HomePath::expandTilde(path);
}

// The issue cache's lists for those of `paths` it holds: the others have never been fetched.
QHash<QString, GitHubRepositoryData> cachedGitHubData(const QStringList &paths)
{
    QHash<QString, GitHubRepositoryData> cached;
    for (const QString &path : paths) {
        const std::optional<QList<GitHubIssue>> issues = GitHubScanner::lastKnownIssues(path);
        const std::optional<QList<GitHubPullRequest>> pullRequests
            = GitHubScanner::lastKnownPullRequests(path);
        // An entry is made when either list is cached; the missing list becomes empty. For
        // example, cached issues with no cached pull requests still count as a path the cache
        // holds.
        if (issues || pullRequests)
            cached.insert(path,
                          GitHubRepositoryData { issues.value_or(QList<GitHubIssue> {}),
                                                 pullRequests.value_or(QList<GitHubPullRequest> {}) });
    }
    return cached;
}

} // namespace

// One dependency pass, shared by its steps as they are posted back and forth. Its generation is
// compared with m_dependencyScanGeneration to tell whether it still owns the progress counters.
// checkDependenciesInTurn can append targets while it runs.
struct RepositoryScanner::DependencyLoop
{
    QList<GitRepository> targets;
    // Equal to m_dependencyScanGeneration only while this loop is the newest; an older loop walks
    // to its end without checking anything.
    int generation = 0;
    // The first target not yet handed to the dependency check.
    int nextIndex = 0;
};

// One issue pass, shared by its posted steps. Paths can be appended while it runs, and nextIndex
// splits the paths already handed out from those still waiting.
struct RepositoryScanner::IssueLoop
{
    QStringList paths;
    // Compared with m_issueScanGeneration at every step; once they differ, this loop stops calling
    // the issue handler.
    int generation = 0;
    GitHubIssueRefreshPolicy policy = GitHubIssueRefreshPolicy::UseCache;
    // Joined the loop for their first fetch, which the cache cannot stand in for.
    QSet<QString> forced;
    // Set by any successful result, so m_lastIssueRefresh moves only after a pass in which at
    // least one fetch worked.
    bool anySuccess = false;
    // The first path not yet handed to the issue scan.
    int nextIndex = 0;
};

RepositoryScanner::RepositoryScanner(const AppConfiguration &configuration, bool autoStart,
                                     ScanRepositoryHandler scanRepositoryHandler,
                                     IssueScanHandler issueScanHandler,
                                     double fileSystemRefreshMinimumInterval, double issueRefreshInterval,
                                     const Timing &timing, QObject *parent)
    : QObject(parent)
    , m_timing(timing)
    , m_configuration(configuration)
    , m_scanRepositoryHandler(std::move(scanRepositoryHandler))
    , m_issueScanHandler(std::move(issueScanHandler))
    , m_issueScanLog(std::make_shared<IssueScanLog>())
    , m_dependencyScanHandler(&DependencyScanner::scan)
    , m_fileEventPlanner(std::make_unique<FileEventRefreshPlanner>())
    , m_readOrder(std::make_shared<RepositoryReadOrder>())
    , m_ownGitRuns(std::make_shared<OwnGitRuns>())
    , m_fileSystemRefreshMinimumInterval(fileSystemRefreshMinimumInterval)
    , m_issueRefreshInterval(issueRefreshInterval)
{
    // These helpers are parented to the scanner and are created before autoStart is checked, so a
    // scanner that is not started still answers questions about configuration status and monitored
    // paths.
    m_configurationFileStatus = new ConfigurationFileStatus(this);
    m_firstLaunchDiscovery = new FirstLaunchDiscovery(this);
    m_monitoredPaths = new MonitoredRepositoryPaths(m_configuration.repoPaths, this);
    connect(m_monitoredPaths, &MonitoredRepositoryPaths::identitiesChanged, this,
            &RepositoryScanner::monitoredPathsChanged);
    // Only the watch list is rebuilt here; a scan follows only after one has completed and while
    // none is running, because a running scan is already reading the paths.
    connect(m_monitoredPaths, &MonitoredRepositoryPaths::pathsChanged, this, [this] {
        refreshFileWatchingPaths(false);
        // The last scan read the paths as they were told apart before.
        if (m_lastScan && !m_isScanning)
            requestRefresh({ RepositoryRefreshTrigger::FileSystemEvent, false, false, false, false });
    });
    // Receives snapshots of the first scan through add and calls publishScanProgress with the ones
    // ready so far, at firstPictureInterval.
    m_firstPicture = new FirstPicturePublisher(
        m_timing.firstPictureInterval,
        [this](const QList<GitRepository> &ready) { publishScanProgress(ready); }, this);
    m_readProgress = new RepositoryReadProgress(this, m_monitoredPaths);
    connect(m_readProgress, &RepositoryReadProgress::changed, this, &RepositoryScanner::readProgressChanged);
    // Requests for a full issue refresh go through this scheduler, with a delay and a minimum
    // spacing between runs. It ends in refreshIssuesForBridgeEventFallback with the reason given.
    m_bridgeFullIssueRefresh = new SpacedRefreshScheduler(
        m_timing.bridgeFullIssueRefreshDelay, m_timing.bridgeFullIssueRefreshMinimumInterval,
        [this](const QString &reason) { refreshIssuesForBridgeEventFallback(reason); }, this);
    // Keyed by path: repeated bridge events for one repository lead to one refreshIssuesForRepo
    // after the delay, and to no later than the maximum delay.
    m_bridgeIssueRefresh = new KeyedDebouncer(
        m_timing.bridgeIssueRefreshDelay, m_timing.bridgeIssueRefreshMaximumDelay,
        [this](const QString &path) { refreshIssuesForRepo(path); }, this);
    // Without autoStart, nothing starts: no scan, no watcher, no timers and no bridge. The caller
    // drives the scanner itself.
    if (!autoStart)
        return;
    // The initial scan is requested before the watcher starts, so its paths are known.
    // refreshFileWatchingPaths runs again when the scan completes.
    requestRefresh({ RepositoryRefreshTrigger::Initial, true, true, true, false });
    startFileWatching();
    startPeriodicScan();
    startPeriodicIssueRefresh();
    startBridgeMonitoringIfEnabled();
}

RepositoryScanner::RepositoryScanner(QObject *parent)
    : RepositoryScanner(readInitialConfiguration(), parent)
{ }

// Uses the real readers: RepositorySnapshotScan::read for git, GitHubScanner::scan for issues.
// File-system refreshes are at least 5 seconds apart, and issues refresh every 300 seconds.
RepositoryScanner::RepositoryScanner(const InitialConfiguration &initial, QObject *parent)
    : RepositoryScanner(
        initial.configuration, true, [](const QString &path) { return RepositorySnapshotScan::read(path); },
        &GitHubScanner::scan, 5.0, 300.0, Timing {}, parent)
{
    // Set after delegation, because the status objects exist only once the delegated constructor
    // has run.
    m_configurationFileStatus->setLoadFailure(initial.loadFailure);
    m_configurationFileStatus->noteSave(initial.saveError);
    m_firstLaunchDiscovery->setUnreadableDirectories(initial.unreadableDirectories);
}

RepositoryScanner::~RepositoryScanner()
{
    // Results of work still running in the background are dropped from here on.
    m_alive->store(false);
    // The client and the watcher are stopped explicitly; the alive flag above already makes any of
    // their callbacks that are still posted do nothing.
    if (m_bridgeClient)
        m_bridgeClient->stop();
    if (m_fileWatcher)
        m_fileWatcher->stop();
}

AppConfiguration RepositoryScanner::loadInitialConfiguration()
{
    return readInitialConfiguration().configuration;
}

// Loads the configuration and, only when it lists no repositories, fills the list by discovery
// under scanDirectories minus discoveryIgnorePaths, then saves it. A list that is already
// configured is never extended. A failed load or save is returned rather than shown, because
// nothing exists yet to show it.
RepositoryScanner::InitialConfiguration RepositoryScanner::readInitialConfiguration()
{
    InitialConfiguration initial;
    initial.configuration = AppConfiguration::load(&initial.loadFailure);
    AppConfiguration &configuration = initial.configuration;
    if (configuration.repoPaths.isEmpty()) {
        const RepositoryDiscovery::Discovery discovery = RepositoryDiscovery::discover(
            configuration.scanDirectories, configuration.discoveryIgnorePaths);
        configuration.repoPaths = discovery.repositories;
        initial.unreadableDirectories = discovery.unreadableDirectories;
        QString error;
        // The discovered paths are used even when saving fails; the error travels in saveError to
        // the status object.
        if (!configuration.save(&error))
            initial.saveError = error;
    }
    return initial;
}

std::optional<GitRepository> RepositoryScanner::scanRepositoryImpl(const QString &path, int retryCount)
{
    return RepositorySnapshotScan::scanRepositoryImpl(path, retryCount);
}

void RepositoryScanner::setDependencyScanHandler(DependencyScanHandler handler)
{
    m_dependencyScanHandler = std::move(handler);
}

void RepositoryScanner::setBridgeClientFactory(BridgeClientFactory factory)
{
    m_bridgeClientFactory = std::move(factory);
}

// Replaces the list wholesale, with no merge and no carry-over of issue or dependency data.
void RepositoryScanner::setRepositories(const QList<GitRepository> &repositories)
{
    m_repositories = repositories;
    Q_EMIT repositoriesChanged();
    Q_EMIT changed();
}

void RepositoryScanner::setConfiguration(const AppConfiguration &configuration)
{
    // True only on the switch from off to on; a configuration that keeps issues on leaves the
    // issue-waiting marks alone.
    const bool issuesSwitchedOn = configuration.showIssues && !m_configuration.showIssues;
    m_configuration = configuration;
    // Configured paths go to MonitoredRepositoryPaths, which may report pathsChanged and trigger
    // the rescan wired up in the constructor.
    m_monitoredPaths->setConfiguredPaths(m_configuration.repoPaths);
    if (issuesSwitchedOn) {
        // What the next issue pass has not reached yet is not known, not empty.
        QStringList paths;
        for (const GitRepository &repo : std::as_const(m_repositories))
            paths.append(repo.path());
        m_repositories
            = RepositoryRefreshSupport::awaitingFirstIssueFetch(m_repositories, cachedGitHubData(paths));
        Q_EMIT repositoriesChanged();
    }
    Q_EMIT configurationChanged();
    Q_EMIT changed();
}

void RepositoryScanner::saveConfiguration()
{
    // When persistence is off, a save is skipped entirely and the status keeps its last noted
    // result.
    if (!m_persistsConfiguration)
        return;
    QString error;
    const bool saved = m_configuration.save(&error);
    // A successful save clears any earlier save error in the status.
    m_configurationFileStatus->noteSave(saved ? std::nullopt : std::optional<QString>(error));
}

int RepositoryScanner::dirtyRepoCount() const
{
    return int(std::count_if(m_repositories.cbegin(), m_repositories.cend(),
                             [](const GitRepository &repo) { return !repo.isClean(); }));
}

// MARK: - Full scans

void RepositoryScanner::requestRefresh(const RepositoryRefreshRequest &request)
{
    // During a scan, requests are merged into a single queued request. For example, three requests
    // during one scan become one merged request, which completeFullScan starts after
    // queuedRequestDelay.
    if (m_isScanning) {
        m_scanRequestedWhileScanning = true;
        m_queuedRefreshRequest = m_queuedRefreshRequest
            ? RepositoryRefreshRequest::merged(*m_queuedRefreshRequest, request)
            : request;
        return;
    }
    startFullScan(request);
}

void RepositoryScanner::startFullScan(const RepositoryRefreshRequest &request)
{
    // From here until completeFullScan, requestRefresh only queues.
    m_isScanning = true;
    m_scanRequestedWhileScanning = false;
    m_activeRefreshRequest = request;
    Q_EMIT isScanningChanged();
    Q_EMIT changed();

    // A full scan covers any waiting file events, so the delayed file-system refresh is cancelled
    // and its paths and full-scan flag are dropped.
    delete m_delayedFileSystemRefreshTask;
    m_delayedFileSystemRefreshTask = nullptr;
    m_pendingFileSystemEventPaths.clear();
    m_pendingFileSystemFullScan = false;
    m_queuedRefreshRequest.reset();

    // Paths just configured are still being told apart: read now, one repository could be read
    // twice, under two of its paths.
    if (!m_monitoredPaths->runAfterLookUp(m_timing.identityLookUpWait,
                                          [this, request] { readRepositories(request); }))
        readRepositories(request);
}

// Reads every configured path in the background, then computes failure counts and the merged list
// there as well. It posts the outcome to the main thread, where unreadable marks, fetch failures
// and completeFullScan apply it in that order.
void RepositoryScanner::readRepositories(const RepositoryRefreshRequest &request)
{
    // One entry per repository: a path configured twice, also as "~/x", "<home>/x/",
    // "<home>/./x" or through a link, is scanned once. An untidy spelling is scanned as its
    // clean form, so the snapshot's path matches the entry it is merged under.
    QStringList configuredPaths;
    QStringList expandedPaths;
    for (const QString &path : m_monitoredPaths->paths()) {
        // Both lists stay index-aligned: configuredPaths[i] is what the read handler gets, and
        // expandedPaths[i] is the key for stamps, fetches, failure counts and merging.
        const QString full = RepositoryIdentities::spelledKey(path);
        if (expandedPaths.contains(full))
            continue;
        // When tilde expansion alone already gives the key, the configured spelling (such as
        // "~/x") is passed on; otherwise the clean key is used.
        configuredPaths.append(expanded(path) == full ? path : full);
        expandedPaths.append(full);
    }

    // A placeholder is no snapshot to keep; the marks of this scan's outcome set it anew.
    QHash<QString, GitRepository> previousByPath;
    for (const GitRepository &repo : std::as_const(m_repositories)) {
        // The first entry wins when a path appears twice in the shown list.
        if (!repo.isPlaceholder() && !previousByPath.contains(repo.path()))
            previousByPath.insert(repo.path(), repo);
    }
    // The counts and everything else the background reads are copied here, so the worker never
    // touches a member.
    const QHash<QString, int> previousFailures = m_consecutiveScanFailuresByPath;

    // Collected on the main thread for every path; completeFullScan uses them to seed
    // m_lastIssueRefresh from the newest cached fetch.
    QHash<QString, QDateTime> fetchDates;
    for (const QString &path : std::as_const(expandedPaths)) {
        if (const auto date = GitHubScanner::lastKnownIssueFetchDate(path))
            fetchDates.insert(path, *date);
    }

    // Only the first scan after start, while nothing is shown yet, hands on each snapshot.
    const bool reportsProgress = m_repositories.isEmpty() && !m_lastScan && m_firstPicture->scanStarted();

    // Handler and shared objects are copied into the task. `this` is used only inside lambdas
    // posted with the alive token.
    const ScanRepositoryHandler handler = m_scanRepositoryHandler;
    const BackgroundTasks::AliveToken alive = m_alive;
    const std::shared_ptr<RepositoryReadOrder> readOrder = m_readOrder;
    const std::shared_ptr<OwnGitRuns> ownGitRuns = m_ownGitRuns;
    BackgroundTasks::run([this, alive, handler, readOrder, ownGitRuns, request, configuredPaths,
                          expandedPaths, previousByPath, previousFailures, fetchDates, reportsProgress] {
        QList<GitRepository> scanned;
        QList<RepositoryReadProblem> problems;
        QHash<QString, RepositoryReadOrder::Stamp> readStamps;
        QHash<QString, std::optional<QString>> fetchOutcomes;
        for (qsizetype i = 0; i < configuredPaths.size(); ++i) {
            // Stops between repositories once the scanner is gone; nothing is posted for a scan
            // cut short.
            if (!alive->load())
                return;
            const QString &full = expandedPaths.at(i);
            // A remote fetch happens only when the request asks for it and the path has a ".git"
            // entry. Its outcome, nullopt or an error text, is kept per path for m_fetchFailures.
            if (request.refreshRemotes && QFileInfo::exists(full + QStringLiteral("/.git")))
                fetchOutcomes.insert(full, GitFastForward::fetch(full, ownGitRuns));
            // Stamped before the read, so a targeted read that starts later outranks this snapshot
            // in RepositoryReadOrder.
            readStamps.insert(full, readOrder->stamp());
            RepositoryRead read = handler(configuredPaths.at(i));
            if (read.snapshot) {
                if (reportsProgress)
                    BackgroundTasks::postToMainThread(
                        alive, [this, ready = *read.snapshot] { m_firstPicture->add(ready); });
                scanned.append(std::move(*read.snapshot));
            } else {
                // A failed read leaves a diagnosed problem keyed by the full path, and no
                // snapshot.
                problems.append(RepositoryReadDiagnosis::problemOf(full, read));
            }
        }
        // Computed against the full paths, so the failure counts and the merge use the same keys
        // as previousByPath.
        const QHash<QString, int> failureCounts = RepositoryRefreshSupport::updatedConsecutiveScanFailures(
            previousFailures, expandedPaths, scanned);
        const QList<GitRepository> merged = RepositoryRefreshSupport::mergeScanResults(
            scanned, expandedPaths, previousByPath, failureCounts);
        BackgroundTasks::postToMainThread(
            alive,
            [this, request, expandedPaths, fetchDates, failureCounts, merged, problems, readStamps,
             fetchOutcomes] {
                // A repository read again since the scan read it keeps that newer outcome.
                setUnreadableRepositories(UnreadableRepositoryMarker::newest(
                    problems, m_unreadableRepositories, m_readOrder->shownLater(readStamps, m_repositories),
                    expandedPaths));
                // Fetch outcomes are recorded together with the read problems, then any path that
                // is no longer configured is forgotten.
                m_fetchFailures.finished(fetchOutcomes, problems);
                m_fetchFailures.keepOnly(expandedPaths);
                completeFullScan(request, expandedPaths, fetchDates, failureCounts, merged, readStamps);
            });
    });
}

// An unchanged list emits nothing, so reading many repositories without any new problem causes no
// signal churn.
void RepositoryScanner::setUnreadableRepositories(const QList<RepositoryReadProblem> &problems)
{
    if (problems == m_unreadableRepositories)
        return;
    m_unreadableRepositories = problems;
    // The first problem of a path, as a walk over the list would find it.
    m_readProblemIndexByPath.clear();
    // Walking backwards lets earlier entries overwrite later ones. For example, with problems [A,
    // B, A], the loop sets A→2, then B→1, then A→0, so A maps to index 0.
    for (qsizetype i = problems.size() - 1; i >= 0; --i)
        m_readProblemIndexByPath.insert(problems.at(i).path(), i);
    Q_EMIT unreadableRepositoriesChanged();
    Q_EMIT changed();
}

// Records the outcome of one targeted read in the unreadable list; a nullopt problem removes the
// path's entry.
void RepositoryScanner::noteTargetedRead(const QString &path,
                                         const std::optional<RepositoryReadProblem> &problem)
{
    // The configured order only places a problem not listed yet; most reads bring none.
    QStringList configuredPaths;
    // Configured keys are built only when the problem is new, because the marker then needs the
    // configured order to place it.
    if (problem && !m_readProblemIndexByPath.contains(path)) {
        for (const QString &configured : std::as_const(m_configuration.repoPaths))
            configuredPaths.append(RepositoryIdentities::spelledKey(configured));
    }
    setUnreadableRepositories(
        UnreadableRepositoryMarker::withOutcome(m_unreadableRepositories, path, problem, configuredPaths));
}

// Any spelling of a configured path finds its problem, because the lookup goes through the same
// spelled key as the index.
std::optional<RepositoryReadProblem> RepositoryScanner::readProblemFor(const QString &configuredPath) const
{
    const auto found = m_readProblemIndexByPath.constFind(RepositoryIdentities::spelledKey(configuredPath));
    if (found == m_readProblemIndexByPath.cend())
        return std::nullopt;
    return m_unreadableRepositories.at(*found);
}

// Runs on the main thread with the background scan's results. It publishes them, restarts the
// file-event throttle, plans the file events that waited and leaves the scanning state. It then
// starts or joins the dependency and issue passes, and finally launches any request queued
// meanwhile.
void RepositoryScanner::completeFullScan(const RepositoryRefreshRequest &request,
                                         const QStringList &expandedPaths,
                                         const QHash<QString, QDateTime> &fetchDates,
                                         const QHash<QString, int> &failureCounts,
                                         const QList<GitRepository> &merged,
                                         const QHash<QString, RepositoryReadOrder::Stamp> &readStamps)
{
    // Stored as the background computed it; the next scan uses it as previousFailures.
    m_consecutiveScanFailuresByPath = failureCounts;

    m_firstPicture->scanFinished();
    // The list before publishing; compared with the new one to find repositories read for the
    // first time since start.
    const QList<GitRepository> before = m_repositories;
    // A repository refreshed while the scan ran keeps that snapshot if it was read later.
    m_repositories = m_fetchFailures.marked(UnreadableRepositoryMarker::marked(
        withAsyncData(m_readOrder->newest(merged, readStamps, m_repositories), expandedPaths),
        m_unreadableRepositories));
    if (m_fastForwardFailures.noteSnapshots(m_repositories))
        Q_EMIT repositoryProgressChanged();
    Q_EMIT repositoriesChanged();
    m_firstPicture->published(m_repositories.size());

    // Seeds the last issue refresh once, from cached fetch dates of shown repositories. For
    // example, with dates 10:00 for A and 11:00 for B, the value is 11:00.
    if (!m_lastIssueRefresh) {
        std::optional<QDateTime> latest;
        for (const GitRepository &repo : std::as_const(m_repositories)) {
            const auto it = fetchDates.constFind(repo.path());
            if (it != fetchDates.cend() && (!latest || *it > *latest))
                latest = *it;
        }
        if (latest) {
            m_lastIssueRefresh = latest;
            Q_EMIT lastIssueRefreshChanged();
        }
    }

    refreshFileWatchingPaths(false);

    m_lastScan = QDateTime::currentDateTimeUtc();
    // Restarting the clock makes file events within fileSystemRefreshMinimumInterval of this scan
    // wait.
    m_lastFileSystemRefreshAt.emplace();
    m_lastFileSystemRefreshAt->start();
    Q_EMIT lastScanChanged();

    // Changes that came in during the scan for repositories it had not shown yet; a full scan
    // they ask for joins the queued request.
    const FileEventRefreshPlanner::Plan waiting = m_fileEventPlanner->planAfterFullScan(
        [this](const QString &repo) { return indexOfRepository(repo) >= 0; });
    // m_isScanning is still true here, so this request is queued and picked up at the end of this
    // method rather than starting a scan inside this one.
    if (waiting.fullScan)
        requestRefresh({ RepositoryRefreshTrigger::FileSystemEvent, false, false, false, false });

    m_isScanning = false;
    m_activeRefreshRequest.reset();
    Q_EMIT isScanningChanged();
    Q_EMIT changed();

    // Runs after scanning ends, so these reads are ordinary targeted refreshes.
    for (const QString &repo : waiting.refreshNow)
        refreshGitForRepo(repo);

    // Repositories read for the first time since start: not to wait for the next pass of their
    // dependency check or issue fetch, up to its interval away.
    const QStringList mended = UnreadableRepositoryMarker::mended(before, m_repositories);
    // A requested dependency pass takes a new generation, so any running loop stops owning the
    // progress; placeholders are never checked.
    if (request.refreshDependencies) {
        ++m_dependencyScanGeneration;
        scheduleDependencyScan(UnreadableRepositoryMarker::withoutPlaceholders(m_repositories),
                               m_dependencyScanGeneration);
    } else {
        // Without a full pass, only repositories read for the first time join the running pass or
        // start a small one.
        checkDependenciesInTurn(mended);
    }
    // When issues are switched off, the request's issue part is dropped; fetchIssuesInTurn returns
    // early as well.
    if (request.refreshIssues && m_configuration.showIssues) {
        const int generation = ++m_issueScanGeneration;
        scheduleIssueScan(UnreadableRepositoryMarker::withoutPlaceholders(m_repositories), generation,
                          request.forceIssueRefresh ? GitHubIssueRefreshPolicy::ForceRefresh
                                                    : GitHubIssueRefreshPolicy::UseCache);
    } else {
        fetchIssuesInTurn(mended);
    }
    // Both the flag and the request are cleared before the delay, so a request made during the
    // wait starts its own scan instead of being lost in the queue.
    if (m_scanRequestedWhileScanning) {
        const std::optional<RepositoryRefreshRequest> queued = m_queuedRefreshRequest;
        m_scanRequestedWhileScanning = false;
        m_queuedRefreshRequest.reset();
        if (queued)
            singleShot(m_timing.queuedRequestDelay, [this, queued] { requestRefresh(*queued); });
    }
}

// Shows the first scan's snapshots as they arrive. With no configured paths and no previous data,
// the merge keeps every ready snapshot sorted by name; for example, ready [b, A] is shown as [A,
// b].
void RepositoryScanner::publishScanProgress(const QList<GitRepository> &ready)
{
    QStringList paths;
    for (const GitRepository &repo : ready)
        paths.append(repo.path());
    // Without configured paths the merge keeps every fresh snapshot and only sorts them. A
    // repository refreshed since it was first shown was read after the scan read it.
    m_repositories
        = withAsyncData(m_readOrder->newest(RepositoryRefreshSupport::mergeScanResults(ready, {}, {}, {}), {},
                                            m_repositories),
                        paths);
    Q_EMIT repositoriesChanged();
    Q_EMIT changed();
    // The publisher learns how many entries are shown now.
    m_firstPicture->published(m_repositories.size());
}

// Applies the carry-over rules with the list shown now as the previous snapshots; the first entry
// per path stands for that path.
QList<GitRepository> RepositoryScanner::withAsyncData(const QList<GitRepository> &merged,
                                                      const QStringList &paths) const
{
    QHash<QString, GitRepository> currentByPath;
    for (const GitRepository &repo : std::as_const(m_repositories)) {
        if (!currentByPath.contains(repo.path()))
            currentByPath.insert(repo.path(), repo);
    }
    // showIssues doubles as issueFetchAwaited: with issues off, no list is marked as waiting for
    // its first fetch.
    return RepositoryRefreshSupport::preserveAsyncData(merged, currentByPath, cachedGitHubData(paths),
                                                       m_configuration.showIssues);
}

// MARK: - Dependency and issue loops

void RepositoryScanner::scheduleDependencyScan(const QList<GitRepository> &repositories, int generation)
{
    // Builds and starts a new dependency loop. It takes the list as given, drops repositories
    // whose summary is NotApplicable and becomes the current loop. An empty target list turns
    // progress off and leaves m_currentDependencyLoop as it was.
    auto loop = std::make_shared<DependencyLoop>();
    loop->generation = generation;
    for (const GitRepository &repo : repositories) {
        if (repo.dependencySummary().status() != DependencyHealth::NotApplicable)
            loop->targets.append(repo);
    }
    if (loop->targets.isEmpty()) {
        setDependencyProgress(false, 0, 0);
        return;
    }
    m_currentDependencyLoop = loop;
    // The total counts only the targets kept; completed starts at 0.
    setDependencyProgress(true, 0, int(loop->targets.size()));
    runDependencyStep(loop, 0);
}

// Repositories read for the first time since start join the pass under way, or start one of
// their own: many mended at once (a drive mounted) are checked one after another, as any others.
void RepositoryScanner::checkDependenciesInTurn(const QStringList &paths)
{
    QList<GitRepository> targets;
    for (const QString &path : paths) {
        if (const int index = indexOfRepository(path); index >= 0)
            targets.append(m_repositories.at(index));
    }
    const std::shared_ptr<DependencyLoop> loop = m_currentDependencyLoop;
    // A loop that is stale or no longer in progress is not joined; the targets start their own
    // pass under a new generation.
    if (!loop || loop->generation != m_dependencyScanGeneration || !m_dependencyScanInProgress) {
        if (!targets.isEmpty())
            scheduleDependencyScan(targets, ++m_dependencyScanGeneration);
        return;
    }
    int joined = 0;
    for (const GitRepository &repo : std::as_const(targets)) {
        // The search starts at nextIndex. A target still waiting is not added twice, but one
        // already handed to the check is appended again. For example, with targets [A, B, C],
        // nextIndex 1 and mended [A, B, D], A and D are appended and the total grows by 2.
        const auto waiting
            = std::find_if(loop->targets.cbegin() + loop->nextIndex, loop->targets.cend(),
                           [&](const GitRepository &target) { return target.path() == repo.path(); });
        if (repo.dependencySummary().status() != DependencyHealth::NotApplicable
            && waiting == loop->targets.cend()) {
            loop->targets.append(repo);
            ++joined;
        }
    }
    // Only the total grows; the completed count stays as it is.
    setDependencyProgress(true, m_dependencyScanCompletedCount, m_dependencyScanTotalCount + joined);
}

// Walks the loop's targets one at a time: the gate and the result run here on the main
// thread, the analysis itself in the background.
void RepositoryScanner::runDependencyStep(const std::shared_ptr<DependencyLoop> &loop, int index)
{
    // The size is read on each call, so targets appended by checkDependenciesInTurn between steps
    // are reached.
    const int total = int(loop->targets.size());
    for (; index < total; ++index) {
        const QString path = loop->targets.at(index).path();
        const bool current = loop->generation == m_dependencyScanGeneration;
        // A path already under a targeted check is not started twice: it is queued for a refresh
        // after that check and counted as done.
        if (current && !m_dependencyScanInProgressForRepo.contains(path)) {
            // Set before the check starts, so checkDependenciesInTurn sees this target as already
            // handed out.
            loop->nextIndex = index + 1;
            setRepoFlag(m_dependencyScanInProgressForRepo, path, true);
            const DependencyScanHandler handler = m_dependencyScanHandler;
            const BackgroundTasks::AliveToken alive = m_alive;
            BackgroundTasks::run([this, alive, handler, loop, index, path] {
                // The loop passes false where refreshDependenciesForRepo passes true.
                const DependencySummary summary = handler(path, false);
                BackgroundTasks::postToMainThread(alive, [this, loop, index, path, summary] {
                    setRepoFlag(m_dependencyScanInProgressForRepo, path, false);
                    // Shown even when a newer loop has begun meanwhile: that loop skips this
                    // repository while this check runs.
                    const bool known = applyDependencySummary(path, summary);
                    // Progress is set to the step's position, so skipped targets count as done. A
                    // result for a repository no longer shown does not advance it.
                    if (loop->generation == m_dependencyScanGeneration && known)
                        setDependencyProgress(m_dependencyScanInProgress, index + 1,
                                              m_dependencyScanTotalCount);
                    // A targeted refresh asked for while the loop's check ran starts now.
                    if (m_queuedDependencyRefreshPaths.remove(path))
                        refreshDependenciesForRepo(path);
                    // Continues from this posted callback; each step returns after handing its
                    // check to the background, so the walk does not deepen the stack.
                    runDependencyStep(loop, index + 1);
                });
            });
            return;
        }
        if (current) {
            m_queuedDependencyRefreshPaths.insert(path);
            setDependencyProgress(m_dependencyScanInProgress, index + 1, m_dependencyScanTotalCount);
        }
    }
    // Only the newest loop clears itself and ends progress; a stale loop ends silently.
    if (loop->generation == m_dependencyScanGeneration) {
        m_currentDependencyLoop.reset();
        setDependencyProgress(false, m_dependencyScanCompletedCount, m_dependencyScanTotalCount);
    }
}

void RepositoryScanner::scheduleIssueScan(const QList<GitRepository> &repositories, int generation,
                                          GitHubIssueRefreshPolicy policy)
{
    // Marked as running before the loop exists, so the state is set even while the paths are being
    // ordered.
    setIssueScanInProgress(true);
    // A forced scan of every repository is what a pending bridge full refresh would do.
    if (policy == GitHubIssueRefreshPolicy::ForceRefresh && m_bridgeFullIssueRefresh->noteRefreshStarted())
        ScanLog::write(QStringLiteral("BRIDGE full issue refresh covered by forced issue scan"));
    const QList<GitRepository> ordered = prioritizedRepositories(repositories);
    // Logged with the policy name and the number of repositories in the pass.
    m_issueScanLog->scheduled(generation, gitHubIssueRefreshPolicyName(policy), ordered.size());
    auto loop = std::make_shared<IssueLoop>();
    loop->generation = generation;
    loop->policy = policy;
    // The repositories an unfinished loop had not reached yet go first: every repository gets its
    // turn before any is asked again, however often a new loop replaces the running one.
    const QStringList unvisited = unvisitedIssuePaths();
    for (const GitRepository &repo : ordered) {
        if (unvisited.contains(repo.path()))
            loop->paths.append(repo.path());
    }
    for (const GitRepository &repo : ordered) {
        if (!unvisited.contains(repo.path()))
            loop->paths.append(repo.path());
    }
    // Replacing the current loop is enough to stop the old one: its next step sees a different
    // generation, since the caller has already raised it.
    m_currentIssueLoop = loop;
    runIssueStep(loop, 0);
}

// As for dependencies: repositories read for the first time join the issue fetch under way, or
// start one of their own, instead of asking gh for all of them at once.
void RepositoryScanner::fetchIssuesInTurn(const QStringList &paths)
{
    // Repositories read for the first time fetch their issues only while issues are shown.
    if (!m_configuration.showIssues)
        return;
    QList<GitRepository> repositories;
    for (const QString &path : paths) {
        if (const int index = indexOfRepository(path); index >= 0)
            repositories.append(m_repositories.at(index));
    }
    const std::shared_ptr<IssueLoop> loop = m_currentIssueLoop;
    // With no current loop, the paths start a ForceRefresh loop of their own, because the cache
    // cannot stand in for a first fetch.
    if (!loop || loop->generation != m_issueScanGeneration) {
        if (!repositories.isEmpty())
            scheduleIssueScan(repositories, ++m_issueScanGeneration, GitHubIssueRefreshPolicy::ForceRefresh);
        return;
    }
    const QStringList unvisited = unvisitedIssuePaths();
    for (const GitRepository &repo : std::as_const(repositories)) {
        // Marked as forced even when it is still waiting in the loop, so its turn bypasses the
        // cache. A path already handed out is appended to run again.
        loop->forced.insert(repo.path());
        if (!unvisited.contains(repo.path()))
            loop->paths.append(repo.path());
    }
}

// The paths of the current loop that have not been handed out yet; empty when no loop runs.
QStringList RepositoryScanner::unvisitedIssuePaths() const
{
    if (!m_currentIssueLoop)
        return {};
    return m_currentIssueLoop->paths.mid(m_currentIssueLoop->nextIndex);
}

// Fetches one path of an issue loop in the background and continues from the posted result.
// Reaching the end, only the current loop clears itself, sets m_lastIssueRefresh when any fetch
// worked and ends progress.
void RepositoryScanner::runIssueStep(const std::shared_ptr<IssueLoop> &loop, int index)
{
    const bool current = loop->generation == m_issueScanGeneration;
    if (index >= loop->paths.size()) {
        if (!current)
            return;
        m_currentIssueLoop.reset();
        if (loop->anySuccess) {
            m_lastIssueRefresh = QDateTime::currentDateTimeUtc();
            Q_EMIT lastIssueRefreshChanged();
        }
        setIssueScanInProgress(false);
        return;
    }
    // A newer loop owns the issue scan now: stop here instead of calling gh for every
    // remaining repository, so piled-up loops never multiply the work.
    if (!current)
        return;

    const QString path = loop->paths.at(index);
    // Advanced before the fetch, so unvisitedIssuePaths no longer lists this path while it runs.
    loop->nextIndex = index + 1;
    const IssueScanHandler handler = m_issueScanHandler;
    const BackgroundTasks::AliveToken alive = m_alive;
    const std::shared_ptr<IssueScanLog> issueLog = m_issueScanLog;
    const GitHubIssueRefreshPolicy policy
        = loop->forced.contains(path) ? GitHubIssueRefreshPolicy::ForceRefresh : loop->policy;
    BackgroundTasks::run([this, alive, handler, issueLog, loop, index, path, policy] {
        const GitHubRepoScanResult result = handler(path, policy);
        // Logged from the background thread, before the result is posted.
        issueLog->result(path, result.outcomeText(), result.isSkipped());
        BackgroundTasks::postToMainThread(alive, [this, loop, index, path, result] {
            if (result.isSuccess())
                loop->anySuccess = true;
            // The loop's own generation goes along, so applyIssueResult can tell a stale loop's
            // answer.
            applyIssueResult(path, result, loop->generation);
            // Always called; runIssueStep itself ends a loop that is no longer current.
            runIssueStep(loop, index + 1);
        });
    });
}

void RepositoryScanner::applyIssueResult(const QString &path, const GitHubRepoScanResult &result,
                                         int loopGeneration)
{
    // Applies a loop's result to the shown list, unless a newer answer is coming for that path. A
    // bridge refresh pending or a targeted fetch running for the path wins.
    const int generation = m_issueScanGeneration;
    const int index = indexOfRepository(path);
    if (index < 0)
        return;
    const GitRepository &repo = m_repositories.at(index);
    const bool showsNothing = repo.issues().isEmpty() && repo.pullRequests().isEmpty();
    if (m_bridgeIssueRefresh->isPending(path) || m_issueScanInProgressForRepo.contains(path)) {
        ScanLog::write(QStringLiteral("ISSUES scan result skipped for %1: bridge refresh pending").arg(path));
        return;
    }
    // A stale loop's answer is shown only where the repository shows no issues and no pull
    // requests yet. For example, an older loop's result for a repository that already lists three
    // issues is dropped.
    if (loopGeneration != generation && !showsNothing)
        return;
    showIssueResult(index, result);
}

// Merges the result into what the repository shows. An identical outcome changes nothing and emits
// nothing.
void RepositoryScanner::showIssueResult(int index, const GitHubRepoScanResult &result)
{
    const GitRepository &repo = m_repositories.at(index);
    const GitHubIssueResultMerge::Shown shown = GitHubIssueResultMerge::merged(repo, result);
    if (shown == GitHubIssueResultMerge::shownNow(repo))
        return;
    // The origin and waiting flags are set before setRepositoryIssues, so its signals announce all
    // four changes at once.
    m_repositories[index].setGitHubOriginMissing(shown.gitHubOriginMissing);
    m_repositories[index].setIssuesNotYetFetched(shown.notYetFetched);
    setRepositoryIssues(index, shown.issues, shown.pullRequests, shown.failure);
}

// Orders repositories for an issue pass. Prioritized paths come first in their listed order, the
// rest follow by name, case-insensitive, and the stable sort keeps equal names in order. For
// example, priorities [B, A] and repositories [D, A, C, B] give B, A, C, D.
QList<GitRepository>
RepositoryScanner::prioritizedRepositories(const QList<GitRepository> &repositories) const
{
    if (m_prioritizedIssueRepoPaths.isEmpty())
        return repositories;
    // A path listed twice keeps its first position.
    QHash<QString, int> rank;
    for (int i = 0; i < m_prioritizedIssueRepoPaths.size(); ++i) {
        if (!rank.contains(m_prioritizedIssueRepoPaths.at(i)))
            rank.insert(m_prioritizedIssueRepoPaths.at(i), i);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<GitRepository> ordered = repositories;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const GitRepository &a, const GitRepository &b) {
        const auto ra = rank.constFind(a.path());
        const auto rb = rank.constFind(b.path());
        const bool hasA = ra != rank.cend();
        const bool hasB = rb != rank.cend();
        if (hasA != hasB)
            return hasA;
        if (hasA && *ra != *rb)
            return *ra < *rb;
        return collator.compare(a.name(), b.name()) < 0;
    });
    return ordered;
}

// A tick during an unfinished loop is skipped and logged, rather than starting a loop that would
// take over from the running one.
void RepositoryScanner::periodicIssueRefreshTick()
{
    if (!m_configuration.showIssues)
        return;
    if (m_currentIssueLoop) {
        ScanLog::write(QStringLiteral("ISSUES periodic refresh deferred: %1 of %2 repositories still to scan")
                           .arg(unvisitedIssuePaths().size())
                           .arg(m_currentIssueLoop->paths.size()));
        return;
    }
    refreshIssues(true);
}

// Starts a new issue pass over every shown repository that is not a placeholder. The new
// generation takes over from any running loop.
void RepositoryScanner::refreshIssues(bool forceRefresh)
{
    if (!m_configuration.showIssues)
        return;
    const int generation = ++m_issueScanGeneration;
    scheduleIssueScan(UnreadableRepositoryMarker::withoutPlaceholders(m_repositories), generation,
                      forceRefresh ? GitHubIssueRefreshPolicy::ForceRefresh
                                   : GitHubIssueRefreshPolicy::UseCache);
}

// MARK: - Timers

void RepositoryScanner::startPeriodicScan()
{
    // Deleting the old timer also stops it, so calling this again never leaves two periodic scans
    // running.
    delete m_scanTimer;
    m_scanTimer = nullptr;
    const qint64 minutes = m_configuration.scanIntervalMinutes;
    // An interval under one minute, including zero and negative values, means no periodic scan.
    if (minutes < 1)
        return;
    // Clamped before it is multiplied: anything beyond what a timer can hold (about 24 days)
    // waits that long instead of overflowing.
    const double seconds
        = std::min(double(minutes), double(INT_MAX) / 60000.0) * m_timing.secondsPerScanIntervalMinute;
    m_scanTimer = new QTimer(this);
    m_scanTimer->setInterval(TimerInterval::milliseconds(seconds));
    connect(m_scanTimer, &QTimer::timeout, this, [this] {
        // Queued, so requestRefresh runs on a later pass of the event loop rather than inside the
        // timeout handler.
        QMetaObject::invokeMethod(
            this,
            [this] {
                requestRefresh({ RepositoryRefreshTrigger::Periodic, true, false, false, false });
            },
            Qt::QueuedConnection);
    });
    m_scanTimer->start();
}

// 0 when no periodic scan is set up.
int RepositoryScanner::scanTimerIntervalMs() const
{
    return m_scanTimer ? m_scanTimer->interval() : 0;
}

void RepositoryScanner::startPeriodicIssueRefresh()
{
    delete m_issueRefreshTimer;
    m_issueRefreshTimer = nullptr;
    // The !(x > 0) test also rejects a NaN interval, as well as zero and negative ones.
    if (!m_configuration.showIssues || !(m_issueRefreshInterval > 0))
        return;
    m_issueRefreshTimer = new QTimer(this);
    // At least 1 ms, so a tiny positive interval never becomes a zero-length timer.
    m_issueRefreshTimer->setInterval(std::max(1, TimerInterval::milliseconds(m_issueRefreshInterval)));
    connect(m_issueRefreshTimer, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { periodicIssueRefreshTick(); }, Qt::QueuedConnection);
    });
    m_issueRefreshTimer->start();
}

// Brings the issue timer and the bridge in line with the current configuration. With issues on, it
// starts a pass that may use the cache; with them off, it clears every waiting-for-first-fetch
// mark.
void RepositoryScanner::refreshIssueMonitoring()
{
    startPeriodicIssueRefresh();
    restartBridgeMonitoring();
    if (m_configuration.showIssues) {
        refreshIssues(false);
        return;
    }
    // Nothing is fetched any more, so nothing is awaited.
    bool changedAny = false;
    for (GitRepository &repo : m_repositories) {
        // Read before the flag is cleared, so the signals fire only when some repository was
        // actually waiting.
        changedAny = changedAny || repo.issuesNotYetFetched();
        repo.setIssuesNotYetFetched(false);
    }
    if (changedAny) {
        Q_EMIT repositoriesChanged();
        Q_EMIT changed();
    }
}

// MARK: - Targeted refreshes

GitRepository RepositoryScanner::carriedOver(const GitRepository &fresh, const GitRepository &current) const
{
    // A placeholder holds nothing to carry over: the snapshot comes in as a new repository's.
    if (current.isPlaceholder())
        return withAsyncData({ fresh }, { fresh.path() }).constFirst();
    // The full scan's carry-over rules with the current entry as the previous snapshot; without
    // a cache map the cache is never consulted.
    return RepositoryRefreshSupport::preserveAsyncData({ fresh }, { { current.path(), current } }, {})
        .constFirst();
}

// Reads one shown repository again in the background. While its read runs, further requests are
// collapsed into one rerun that starts when it finishes. A path that is not shown is ignored.
void RepositoryScanner::refreshGitForRepo(const QString &path)
{
    if (indexOfRepository(path) < 0)
        return;
    if (m_gitScanInProgressForRepo.contains(path)) {
        m_queuedGitRefreshPaths.insert(path);
        return;
    }
    setRepoFlag(m_gitScanInProgressForRepo, path, true);
    const ScanRepositoryHandler handler = m_scanRepositoryHandler;
    const BackgroundTasks::AliveToken alive = m_alive;
    const std::shared_ptr<RepositoryReadOrder> readOrder = m_readOrder;
    BackgroundTasks::run([this, alive, handler, readOrder, path] {
        // Stamped before the read, so admit can rank it against a full scan's read of the same
        // path.
        const RepositoryReadOrder::Stamp stamp = readOrder->stamp();
        const RepositoryRead read = handler(path);
        const std::optional<GitRepository> &snapshot = read.snapshot;
        std::optional<RepositoryReadProblem> problem;
        if (!snapshot)
            problem = RepositoryReadDiagnosis::problemOf(path, read);
        BackgroundTasks::postToMainThread(alive, [this, path, snapshot, problem, stamp] {
            const int index = indexOfRepository(path);
            // A full scan that read the repository later, well or not, has published already.
            if (index >= 0 && !m_readOrder->admit(path, stamp)) {
                finishGitRefresh(path);
                return;
            }
            if (index >= 0 && snapshot) {
                // A placeholder being replaced means the repository was read for the first time
                // since start.
                const bool mended = m_repositories.at(index).isPlaceholder();
                // The same worktrees are watched already: the watch list is not looked up again.
                const bool sameRoots = !mended
                    && WatchRootMapping::watchedWorktrees(m_repositories.at(index))
                        == WatchRootMapping::watchedWorktrees(*snapshot);
                // Issue and dependency data is carried over from the entry being replaced, then
                // the fetch-failure mark is applied.
                m_repositories[index]
                    = m_fetchFailures.marked(carriedOver(*snapshot, m_repositories.at(index)));
                m_fastForwardFailures.noteSnapshot(m_repositories.at(index));
                Q_EMIT repositoriesChanged();
                Q_EMIT changed();
                // The watch list is rebuilt only when the worktrees changed; otherwise the watcher
                // is only rearmed.
                if (!sameRoots)
                    refreshFileWatchingPaths(false);
                else if (m_fileWatcher)
                    m_fileWatcher->rearm();
                // Its dependency check and issue fetch join the passes under way instead of
                // waiting for the next interval.
                if (mended) {
                    checkDependenciesInTurn({ path });
                    fetchIssuesInTurn({ path });
                }
            } else if (index >= 0 && m_repositories.at(index).readProblem() != problem) {
                m_repositories[index].setReadProblem(problem);
                m_repositories[index] = m_fetchFailures.marked(m_repositories.at(index));
                Q_EMIT repositoriesChanged();
                Q_EMIT changed();
            }
            // Both outcomes reach the unreadable list: a success clears the path's entry, a
            // failure adds or updates it.
            if (index >= 0)
                noteTargetedRead(path, problem);
            finishGitRefresh(path);
        });
    });
}

// Clears the in-progress flag; a request queued meanwhile then runs once.
void RepositoryScanner::finishGitRefresh(const QString &path)
{
    setRepoFlag(m_gitScanInProgressForRepo, path, false);
    if (m_queuedGitRefreshPaths.remove(path))
        refreshGitForRepo(path);
}

// Fast-forwards a repository shown as Behind. It uses the git in-progress flag, so targeted reads
// requested meanwhile queue behind it. The steps are: fetch, read again, and pull only if the read
// still says Behind, the head is not detached and git reports no configuration issue. It then
// reads once more and publishes that read.
void RepositoryScanner::syncRepo(const QString &path)
{
    const int index = indexOfRepository(path);
    if (index < 0 || m_gitScanInProgressForRepo.contains(path))
        return;
    if (m_repositories.at(index).syncStatus().kind() != GitSyncStatus::Kind::Behind)
        return;
    setRepoFlag(m_gitScanInProgressForRepo, path, true);
    const ScanRepositoryHandler handler = m_scanRepositoryHandler;
    const BackgroundTasks::AliveToken alive = m_alive;
    const std::shared_ptr<RepositoryReadOrder> readOrder = m_readOrder;
    const std::shared_ptr<OwnGitRuns> ownGitRuns = m_ownGitRuns;
    BackgroundTasks::run([this, alive, handler, readOrder, ownGitRuns, path] {
        const std::optional<QString> fetchFailure = GitFastForward::fetch(path, ownGitRuns);
        // The reported failure is the pull's when a pull ran, or the fetch's otherwise.
        std::optional<QString> failure = fetchFailure;
        const std::optional<GitRepository> first = handler(path).snapshot;
        // Local changes are git's to judge: it refuses only those the incoming commits touch.
        if (first && !first->gitConfigurationIssue()
            && first->syncStatus().kind() == GitSyncStatus::Kind::Behind && !first->isDetachedHead())
            failure = GitFastForward::pull(path, ownGitRuns); // its branch, index and files are reported
        // Stamped after the pull, so only reads that start later can outrank the final snapshot.
        const RepositoryReadOrder::Stamp stamp = readOrder->stamp();
        std::optional<GitRepository> second = handler(path).snapshot;
        BackgroundTasks::postToMainThread(alive, [this, path, second, failure, fetchFailure, stamp] {
            // A failed fetch is said by the Sync note; one that worked ends an earlier failure.
            if (!fetchFailure)
                m_fetchFailures.finished(path, std::nullopt);
            const int current = indexOfRepository(path);
            // The final snapshot is published only if no newer read has been shown; a dependency
            // refresh follows, because the pull may have changed files.
            if (current >= 0 && second && m_readOrder->admit(path, stamp)) {
                m_repositories[current]
                    = m_fetchFailures.marked(carriedOver(*second, m_repositories.at(current)));
                Q_EMIT repositoriesChanged();
                Q_EMIT changed();
                refreshDependenciesForRepo(path);
            }
            // Recorded even without a final snapshot, against the entry shown now.
            if (current >= 0)
                m_fastForwardFailures.finished(path, failure, m_repositories.at(current));
            // A refresh asked for while the fast-forward ran (file events from the pull, say)
            // would otherwise wait for the next refresh of this repository.
            finishGitRefresh(path);
        });
    });
}

// Forces one issue fetch for a shown repository. A second request while it runs is queued and
// repeats the fetch once. Skipped and failed results are shown too, so the card reflects the
// latest outcome.
void RepositoryScanner::refreshIssuesForRepo(const QString &path)
{
    if (!m_configuration.showIssues || indexOfRepository(path) < 0)
        return;
    if (m_issueScanInProgressForRepo.contains(path)) {
        ScanLog::write(QStringLiteral("ISSUES targeted refresh queued while running for %1").arg(path));
        m_queuedIssueRefreshPaths.insert(path);
        return;
    }
    setRepoFlag(m_issueScanInProgressForRepo, path, true);
    const IssueScanHandler handler = m_issueScanHandler;
    const BackgroundTasks::AliveToken alive = m_alive;
    BackgroundTasks::run([this, alive, handler, path] {
        const GitHubRepoScanResult result = handler(path, GitHubIssueRefreshPolicy::ForceRefresh);
        BackgroundTasks::postToMainThread(alive, [this, path, result] {
            const int index = indexOfRepository(path);
            if (result.isSkipped()) {
                ScanLog::write(QStringLiteral("ISSUES targeted refresh skipped for %1").arg(path));
                if (index >= 0)
                    showIssueResult(index, result);
            } else if (result.isFailed()) {
                ScanLog::write(QStringLiteral("ISSUES targeted refresh failed for %1: %2")
                                   .arg(path, ScanLog::excerpt(result.failureSummary(), 300)));
                if (index >= 0)
                    showIssueResult(index, result);
            } else if (index >= 0) {
                const GitHubRepositoryData &data = result.data();
                ScanLog::write(QStringLiteral("ISSUES targeted refresh success for %1: %2 issues, %3 PRs")
                                   .arg(path)
                                   .arg(data.issues.size())
                                   .arg(data.pullRequests.size()));
                showIssueResult(index, result);
            }
            // Cleared after the result is shown, so a queued rerun cannot overtake it.
            setRepoFlag(m_issueScanInProgressForRepo, path, false);
            if (m_queuedIssueRefreshPaths.remove(path))
                refreshIssuesForRepo(path);
        });
    });
}

// Targeted dependency check; it shares the in-progress map with the loop, so neither starts a
// check that is already running and the other's queued set takes the request.
void RepositoryScanner::refreshDependenciesForRepo(const QString &path)
{
    if (indexOfRepository(path) < 0)
        return;
    if (m_dependencyScanInProgressForRepo.contains(path)) {
        m_queuedDependencyRefreshPaths.insert(path);
        return;
    }
    setRepoFlag(m_dependencyScanInProgressForRepo, path, true);
    const DependencyScanHandler handler = m_dependencyScanHandler;
    const BackgroundTasks::AliveToken alive = m_alive;
    BackgroundTasks::run([this, alive, handler, path] {
        const DependencySummary summary = handler(path, true);
        BackgroundTasks::postToMainThread(alive, [this, path, summary] {
            applyDependencySummary(path, summary);
            setRepoFlag(m_dependencyScanInProgressForRepo, path, false);
            if (m_queuedDependencyRefreshPaths.remove(path))
                refreshDependenciesForRepo(path);
        });
    });
}

// Returns true whenever the repository is still shown, whether or not the summary was applied.
bool RepositoryScanner::applyDependencySummary(const QString &path, const DependencySummary &summary)
{
    const int index = indexOfRepository(path);
    if (index < 0)
        return false;
    // A finished check is current data, unless what is shown was checked later still.
    const DependencySummary &shown = m_repositories.at(index).dependencySummary();
    // Applied when either side has no check time, or when the new check is at least as recent. For
    // example, a result checked at 10:00 is dropped while one checked at 10:05 is shown.
    if (!summary.checkedAt() || !shown.checkedAt() || *summary.checkedAt() >= *shown.checkedAt()) {
        m_repositories[index].setDependencySummary(summary);
        Q_EMIT repositoriesChanged();
        Q_EMIT changed();
    }
    return true;
}

QHash<QString, QString> RepositoryScanner::monitoredAs() const
{
    return m_monitoredPaths->monitoredAs();
}

void RepositoryScanner::lookUpMonitoredPathsAgain()
{
    m_monitoredPaths->lookUpAgain();
}

// A single-path form of addRepos; done receives the one entry of the result.
void RepositoryScanner::addRepo(const QString &path, QObject *context, AddDone done)
{
    addRepos({ path }, context, [done](const QList<std::optional<QString>> &configuredAs) {
        if (done)
            done(configuredAs.constFirst());
    });
}

void RepositoryScanner::addRepos(const QStringList &paths, QObject *context, AddReposDone done)
{
    // Another path to a configured repository is no new repository; whether it is one is looked
    // at in the background, as the folders are now.
    const QPointer<QObject> receiver(context);
    // configuredAs has one entry per path. A path with no entry is new and is added in its spelled
    // form; the others are already configured, possibly under another spelling.
    m_monitoredPaths->checkNewPaths(
        paths, [this, paths, receiver, context, done](const QList<std::optional<QString>> &configuredAs) {
            qsizetype added = 0;
            for (qsizetype i = 0; i < paths.size(); ++i) {
                if (!configuredAs.at(i)) {
                    m_configuration.repoPaths.append(RepositoryIdentities::spelledKey(paths.at(i)));
                    ++added;
                }
            }
            // Only an actual addition saves, rewatches and rescans. The watch list is forced
            // because new roots need arming.
            if (added > 0) {
                m_monitoredPaths->setConfiguredPaths(m_configuration.repoPaths);
                Q_EMIT configurationChanged();
                Q_EMIT changed();
                saveConfiguration();
                refreshFileWatchingPaths(true);
                requestRefresh(RepositoryRefreshRequest::manualFull());
            }
            // With a context, done runs only while that object still exists; without one, it
            // always runs.
            if (done && (!context || receiver))
                done(configuredAs);
        });
}

void RepositoryScanner::removeRepoByPath(const QString &path)
{
    // Compared in one form, so a configured "~/x" is removed by its full path and vice versa.
    const QString target = RepositoryIdentities::spelledKey(path);
    // removeIf removes every spelling of the target, so duplicates configured under different
    // spellings go together.
    const qsizetype removed = m_configuration.repoPaths.removeIf(
        [&](const QString &entry) { return RepositoryIdentities::spelledKey(entry) == target; });
    if (removed > 0) {
        m_monitoredPaths->setConfiguredPaths(m_configuration.repoPaths);
        if (m_fastForwardFailures.forget(target))
            Q_EMIT repositoryProgressChanged();
        m_fetchFailures.forget(target);
        Q_EMIT configurationChanged();
        Q_EMIT changed();
    }
    // Saving, rewatching and a manual full scan happen even when nothing matched.
    saveConfiguration();
    refreshFileWatchingPaths(true);
    requestRefresh(RepositoryRefreshRequest::manualFull());
}

// MARK: - File watching

void RepositoryScanner::startFileWatching()
{
    // The watcher's callbacks are posted to the main thread under the alive token. A change with
    // no paths is passed on as an empty list, which requestFileSystemRefresh treats as a full
    // scan.
    const BackgroundTasks::AliveToken alive = m_alive;
    m_fileWatcher = std::make_unique<FileSystemWatcher>(
        m_timing.fileWatchDebounce, FileSystemWatcher::defaultExcludes(),
        [this, alive](const QStringList &paths) {
            BackgroundTasks::postToMainThread(alive, [this, paths] { requestFileSystemRefresh(paths); });
        },
        m_timing.fileWatchMaximumDelay,
        [this, alive](int watched) {
            // The system limit is looked up before posting, so the main thread does no file access
            // for it.
            const std::optional<int> limit = FileEventSource::systemWatchLimit();
            BackgroundTasks::postToMainThread(alive,
                                              [this, watched, limit] { noteFileWatchLimit(watched, limit); });
        });
    // A negative value keeps the watcher's own maximum.
    if (m_timing.fileWatchMaxWatches >= 0)
        m_fileWatcher->setMaxWatchesForTesting(m_timing.fileWatchMaxWatches);
    m_fileWatcher->setOwnGitRuns(m_ownGitRuns);
    refreshFileWatchingPaths(true);
}

void RepositoryScanner::noteFileWatchLimit(int watched, std::optional<int> systemLimit)
{
    // Told once: the watcher reports again only after the roots changed.
    const bool first = !m_fileWatchLimitWatchedCount;
    m_fileWatchLimitWatchedCount = watched;
    m_systemFileWatchLimit = systemLimit;
    if (first)
        Q_EMIT changed();
}

// Rebuilds the root-to-repository map, and the watch list when needed. The map is rebuilt even
// without a watcher, because performFileSystemRefresh uses it to find the repositories a change
// touches.
void RepositoryScanner::refreshFileWatchingPaths(bool force)
{
    // A second path to a repository has no card of its own for changes to be reported under.
    const QStringList configuredPaths = m_monitoredPaths->paths();
    m_watchRootToRepoPath = WatchRootMapping::build(configuredPaths, m_repositories);
    if (!m_fileWatcher)
        return;
    const QStringList paths = WatchRootMapping::watchPaths(configuredPaths, m_repositories);
    // The watch list is replaced only when forced or when it changed; otherwise the watcher is
    // only rearmed.
    if (force || paths != m_watchedPaths) {
        m_watchedPaths = paths;
        // A configured repository that is missing stays with the watcher, which then notices it
        // coming back (deleted and cloned again, a drive mounted) without waiting for a scan.
        QStringList armed = paths;
        for (const QString &path : configuredPaths) {
            const QString full = expanded(path);
            if (!armed.contains(full))
                armed.append(full);
        }
        m_fileWatcher->watch(armed);
    } else {
        // A repository deleted and cloned again at the same place keeps its path.
        m_fileWatcher->rearm();
    }
}

// Collects changed paths and decides when they are handled. An empty list, or more than 512
// pending paths, turns into a full scan. Paths accumulate across calls until a refresh takes them.
void RepositoryScanner::requestFileSystemRefresh(const QStringList &changedPaths)
{
    if (changedPaths.isEmpty()) {
        m_pendingFileSystemFullScan = true;
    } else {
        for (const QString &path : changedPaths)
            m_pendingFileSystemEventPaths.insert(path);
        if (m_pendingFileSystemEventPaths.size() > 512) {
            m_pendingFileSystemFullScan = true;
            m_pendingFileSystemEventPaths.clear();
        }
    }
    if (m_lastFileSystemRefreshAt) {
        const double elapsed = double(m_lastFileSystemRefreshAt->elapsed()) / 1000.0;
        // For example, with a 5-second minimum and the last refresh 2 seconds ago, the refresh
        // runs in 3 seconds, with everything collected until then.
        if (elapsed < m_fileSystemRefreshMinimumInterval) {
            scheduleDelayedFileSystemRefresh(m_fileSystemRefreshMinimumInterval - elapsed);
            return;
        }
    }
    performFileSystemRefresh();
}

void RepositoryScanner::scheduleDelayedFileSystemRefresh(double delaySeconds)
{
    // A new delay replaces the old one, and deleting the old timer cancels it.
    delete m_delayedFileSystemRefreshTask;
    m_delayedFileSystemRefreshTask = singleShot(delaySeconds, [this] {
        // Cleared first, so a later replacement or startFullScan does not delete this timer, which
        // deletes itself after this runs.
        m_delayedFileSystemRefreshTask = nullptr;
        performFileSystemRefresh();
    });
}

void RepositoryScanner::performFileSystemRefresh()
{
    // Taking the pending state empties it, so events that arrive from here on start a new round.
    const QSet<QString> paths = std::exchange(m_pendingFileSystemEventPaths, {});
    const bool fullScan = std::exchange(m_pendingFileSystemFullScan, false);

    // While a full scan runs, a change is still its repository's own refresh: the newer snapshot
    // stands over the scan's, and the scan is not followed by another for it.
    const std::optional<QSet<QString>> affected
        = fullScan ? std::nullopt : WatchRootMapping::repoPathsAffected(paths, m_watchRootToRepoPath);
    const FileEventRefreshPlanner::Plan plan = m_fileEventPlanner->plan(
        affected, [this](const QString &repo) { return indexOfRepository(repo) >= 0; }, m_isScanning);
    // The full scan requested here is queued if one is already running.
    if (plan.fullScan) {
        requestRefresh({ RepositoryRefreshTrigger::FileSystemEvent, false, false, false, false });
        return;
    }
    if (!plan.waitForFullScan.isEmpty())
        ScanLog::write(QStringLiteral("FSEVENT waiting for full scan repos=%1")
                           .arg(plan.waitForFullScan.join(QLatin1Char(','))));
    if (!plan.refreshNow.isEmpty())
        refreshForFileEvents(plan.refreshNow, paths);
}

// Restarts the throttle clock, logs the repositories and up to four of the changed paths in sorted
// order, then reads each repository again.
void RepositoryScanner::refreshForFileEvents(const QStringList &repos, const QSet<QString> &paths)
{
    m_lastFileSystemRefreshAt.emplace();
    m_lastFileSystemRefreshAt->start();
    QStringList changed(paths.cbegin(), paths.cend());
    std::sort(changed.begin(), changed.end());
    ScanLog::write(QStringLiteral("FSEVENT scoped refresh repos=%1 paths[%2]=%3")
                       .arg(repos.join(QLatin1Char(',')))
                       .arg(paths.size())
                       .arg(changed.mid(0, 4).join(QLatin1Char(','))));
    for (const QString &repo : std::as_const(repos))
        refreshGitForRepo(repo);
}

// MARK: - Bridge

void RepositoryScanner::startBridgeMonitoringIfEnabled()
{
    // The bridge runs only with issues shown, monitoring enabled and a factory set, and never
    // twice; restartBridgeMonitoring clears the client first.
    if (!m_configuration.showIssues || !m_configuration.gitHubBridgeMonitoringEnabled || m_bridgeClient
        || !m_bridgeClientFactory)
        return;
    // The client calls these on the main thread; they do nothing once the scanner is gone.
    const BackgroundTasks::AliveToken alive = m_alive;
    m_bridgeClient = m_bridgeClientFactory(
        [this, alive] {
            if (alive->load())
                handleBridgeStreamConnected(QDateTime::currentDateTimeUtc());
        },
        [this, alive](const GitHubBridgeStreamMessage &message) {
            if (alive->load())
                handleBridgeMessage(message);
        });
    // A factory may return no client, in which case monitoring simply stays off.
    if (m_bridgeClient)
        m_bridgeClient->start();
}

// Stops and discards any running client, then starts a new one if the configuration still allows
// it.
void RepositoryScanner::restartBridgeMonitoring()
{
    if (m_bridgeClient) {
        m_bridgeClient->stop();
        m_bridgeClient.reset();
    }
    startBridgeMonitoringIfEnabled();
}

void RepositoryScanner::handleBridgeStreamConnected(const QDateTime &now)
{
    // Connections closer together than the minimum interval ask for no further full refresh.
    if (m_bridgeLastStreamConnectedRefreshAt
        && double(m_bridgeLastStreamConnectedRefreshAt->msecsTo(now)) / 1000.0
            < m_bridgeStreamConnectedRefreshMinimumInterval) {
        ScanLog::write(QStringLiteral("BRIDGE stream connected; full issue refresh throttled"));
        return;
    }
    m_bridgeLastStreamConnectedRefreshAt = now;
    const double wait = scheduleBridgeFullIssueRefresh(QStringLiteral("stream_connected"));
    // The scheduler returns its wait; one longer than the usual delay means the refresh was pushed
    // back to keep its minimum spacing, and this is logged.
    if (wait > m_timing.bridgeFullIssueRefreshDelay)
        ScanLog::write(QStringLiteral("BRIDGE stream connected; full issue refresh deferred %1 ms")
                           .arg(qint64(wait * 1000)));
}

void RepositoryScanner::handleBridgeMessage(const GitHubBridgeStreamMessage &message)
{
    if (message.isResync()) {
        ScanLog::write(QStringLiteral("BRIDGE resync received; forcing full issue refresh"));
        // A bridge that resyncs on every connection must not buy a full refresh each time: it
        // merges with the pending one, and keeps the interval from the last.
        const double wait = scheduleBridgeFullIssueRefresh(QStringLiteral("resync"));
        if (wait > m_timing.bridgeFullIssueRefreshDelay)
            ScanLog::write(
                QStringLiteral("BRIDGE resync full issue refresh deferred %1 ms").arg(qint64(wait * 1000)));
        return;
    }
    const GitHubBridgeEvent &event = message.event();
    // Only schema version 1 events for issues and pull requests are handled; everything else is
    // dropped without a log line.
    if (event.schemaVersion != 1
        || (event.event != QLatin1String("issues") && event.event != QLatin1String("pull_request")))
        return;
    ScanLog::write(
        QStringLiteral("BRIDGE event received event=%1 action=%2 repo=%3 number=%4; refreshing matching "
                       "repository")
            .arg(event.event, event.action, event.repoFullName)
            .arg(event.number));
    // The reason reads like "issues:opened:owner/repo#12" and identifies the event in the log.
    refreshIssuesForBridgeEvent(
        event, event.repoFullName,
        QStringLiteral("%1:%2:%3#%4").arg(event.event, event.action, event.repoFullName).arg(event.number));
}

void RepositoryScanner::refreshIssuesForBridgeEvent(const GitHubBridgeEvent &event,
                                                    const QString &repoFullName, const QString &reason)
{
    // With nothing shown, no local path can match the event, so a full issue refresh is scheduled
    // instead.
    if (m_repositories.isEmpty()) {
        scheduleBridgeFullIssueRefresh(reason);
        return;
    }
    const QStringList paths = BridgeEventEdit::pathsMatchingGitHubRepo(repoFullName, m_repositories);
    if (!paths.isEmpty())
        ScanLog::write(QStringLiteral("BRIDGE event repo mapping %1 -> %2")
                           .arg(repoFullName, paths.join(QLatin1Char(','))));
    else
        ScanLog::write(QStringLiteral("BRIDGE event ignored; repo mapping found no local paths for %1")
                           .arg(repoFullName));
    // Each matching repository shows the event's edit at once; the debounced targeted fetch then
    // replaces it with what GitHub returns.
    for (const QString &path : paths) {
        applyBridgeEvent(event, path);
        m_bridgeIssueRefresh->request(path);
    }
}

// Applies a bridge event's edit to one shown repository. An event that BridgeEventEdit cannot
// express leaves the repository unchanged.
void RepositoryScanner::applyBridgeEvent(const GitHubBridgeEvent &event, const QString &path)
{
    const int index = indexOfRepository(path);
    if (index < 0)
        return;
    const GitRepository &repo = m_repositories.at(index);
    const std::optional<BridgeEventEdit> edit = BridgeEventEdit::of(event, repo);
    if (!edit)
        return;
    // The repository's current fetch failure is kept, because the edit says nothing about whether
    // fetching works.
    setRepositoryIssues(index, edit->issues, edit->pullRequests, repo.issueFetchFailure());
    ScanLog::write(
        QStringLiteral("BRIDGE applied %1 %2 immediately for %3#%4")
            .arg(edit->isIssue ? QStringLiteral("issue") : QStringLiteral("pull_request"), event.action, path)
            .arg(event.number));
}

bool RepositoryScanner::hasPendingBridgeIssueRefresh(const QString &path) const
{
    return m_bridgeIssueRefresh->isPending(path);
}

bool RepositoryScanner::hasPendingBridgeFullIssueRefresh() const
{
    return m_bridgeFullIssueRefresh->isPending();
}

double RepositoryScanner::scheduleBridgeFullIssueRefresh(const QString &reason)
{
    return m_bridgeFullIssueRefresh->request(reason);
}

// Runs a pending bridge full refresh. When idle with repositories shown, it forces an issue pass.
// Otherwise it does nothing if the running or queued scan already forces issues, or it asks for a
// scan that includes them.
void RepositoryScanner::refreshIssuesForBridgeEventFallback(const QString &reason)
{
    if (!m_configuration.showIssues)
        return;
    if (!m_isScanning && !m_repositories.isEmpty()) {
        ScanLog::write(QStringLiteral("BRIDGE full issue refresh running reason=%1 repositories=%2")
                           .arg(reason)
                           .arg(m_repositories.size()));
        refreshIssues(true);
        return;
    }
    // A request covers the refresh only when it both refreshes issues and forces them past the
    // cache.
    const auto coversIssues = [](const std::optional<RepositoryRefreshRequest> &request) {
        return request && request->refreshIssues && request->forceIssueRefresh;
    };
    if (m_isScanning && (coversIssues(m_activeRefreshRequest) || coversIssues(m_queuedRefreshRequest))) {
        ScanLog::write(QStringLiteral("BRIDGE full issue refresh already covered by in-flight scan reason=%1")
                           .arg(reason));
        return;
    }
    ScanLog::write(
        QStringLiteral("BRIDGE full issue refresh queued via repository scan reason=%1 isScanning=%2 "
                       "repositories=%3")
            .arg(reason, m_isScanning ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(m_repositories.size()));
    requestRefresh({ RepositoryRefreshTrigger::Manual, false, true, true, false });
}

// MARK: - Helpers

int RepositoryScanner::indexOfRepository(const QString &path) const
{
    // A linear search that returns the first entry with exactly this path, or -1.
    for (int i = 0; i < m_repositories.size(); ++i) {
        if (m_repositories.at(i).path() == path)
            return i;
    }
    return -1;
}

void RepositoryScanner::setRepositoryIssues(int index, const QList<GitHubIssue> &issues,
                                            const QList<GitHubPullRequest> &pullRequests,
                                            const std::optional<GitHubIssueFetchFailure> &failure)
{
    m_repositories[index].setIssues(issues);
    m_repositories[index].setPullRequests(pullRequests);
    m_repositories[index].setIssueFetchFailure(failure);
    Q_EMIT repositoriesChanged();
    Q_EMIT changed();
}

// The map holds only running paths, so contains is the test. Signals are emitted even when the
// flag did not change.
void RepositoryScanner::setRepoFlag(QHash<QString, bool> &map, const QString &path, bool running)
{
    if (running)
        map.insert(path, true);
    else
        map.remove(path);
    Q_EMIT repositoryProgressChanged();
    Q_EMIT changed();
}

void RepositoryScanner::setDependencyProgress(bool inProgress, int completed, int total)
{
    // Identical values emit nothing, so repeated progress updates during a loop stay quiet.
    if (inProgress == m_dependencyScanInProgress && completed == m_dependencyScanCompletedCount
        && total == m_dependencyScanTotalCount)
        return;
    m_dependencyScanInProgress = inProgress;
    m_dependencyScanCompletedCount = completed;
    m_dependencyScanTotalCount = total;
    Q_EMIT dependencyScanProgressChanged();
    Q_EMIT changed();
}

void RepositoryScanner::setIssueScanInProgress(bool inProgress)
{
    if (inProgress == m_issueScanInProgress)
        return;
    m_issueScanInProgress = inProgress;
    Q_EMIT issueScanProgressChanged();
    Q_EMIT changed();
}

// A cancellable main-thread task: deleting the returned timer cancels it; it deletes itself
// once it has run, and the scanner's teardown deletes whatever is still pending.
QTimer *RepositoryScanner::singleShot(double seconds, std::function<void()> action)
{
    // Parented to the scanner, so a timer that has not fired yet is deleted with it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(TimerInterval::milliseconds(seconds));
    connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
        // deleteLater rather than delete, because the timer is still emitting its timeout here.
        timer->deleteLater();
        action();
    });
    timer->start();
    return timer;
}
