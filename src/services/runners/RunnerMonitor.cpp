#include "services/runners/RunnerMonitor.h"

#include "services/runners/RunnerScanner.h"
#include "services/runners/RunnerSnapshotCache.h"

#include <QTimer>

#include <algorithm>
#include <limits>

RunnerMonitor::ScanHandler RunnerMonitor::budgetedScanHandler(std::shared_ptr<RunnerApiBudget> budget,
                                                              RunnerScanner::Tools tools)
{
    return [budget = std::move(budget), tools = std::move(tools)](const QStringList &slugs,
                                                                  const std::optional<QString> &prefix) {
        return budget->scan(slugs, prefix, tools);
    };
}

RunnerMonitor::SlugResolver RunnerMonitor::defaultSlugResolver()
{
    return [](const AppConfiguration &configuration) {
        return RunnerRepositoryDiscovery::resolveRepoSlugs(configuration);
    };
}

std::function<std::optional<GitHubRunnerScanResult>()> RunnerMonitor::defaultCacheLoader()
{
    return [] {
        return RunnerSnapshotCache().load();
    };
}

std::function<void(const GitHubRunnerScanResult &)> RunnerMonitor::defaultCacheSaver()
{
    return [](const GitHubRunnerScanResult &snapshot) {
        RunnerSnapshotCache().save(snapshot);
    };
}

std::function<void()> RunnerMonitor::defaultCacheClearer()
{
    return [] {
        RunnerSnapshotCache().clear();
    };
}

RunnerMonitor::RunnerMonitor(std::function<AppConfiguration()> configurationProvider, QObject *parent)
    : RunnerMonitor(std::move(configurationProvider), Dependencies {}, parent)
{ }

RunnerMonitor::RunnerMonitor(std::function<AppConfiguration()> configurationProvider,
                             Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_configurationProvider(std::move(configurationProvider))
    , m_dependencies(std::move(dependencies))
{
    // Show the last known runners at once; a snapshot without runners has nothing to show.
    if (m_dependencies.cacheLoader) {
        if (const std::optional<GitHubRunnerScanResult> cached = m_dependencies.cacheLoader();
            cached && !cached->runners().isEmpty()) {
            m_runners = cached->runners();
            m_errors = cached->errors();
            m_lastRefresh = cached->generatedAt();
        }
    }
    if (m_dependencies.autoStart)
        restartMonitoring();
}

RunnerMonitor::~RunnerMonitor()
{
    // The time of the last listing is saved too: after a restart, a runner kept for a repository
    // that does not answer was last seen then, not at the last change.
    if (m_lastPersistedSnapshot && m_lastRefresh && m_lastPersistedSnapshot->generatedAt() != *m_lastRefresh
        && !m_runners.isEmpty())
        persistSnapshot();
    // A scan still running finishes in the background; its result is dropped.
    m_alive->store(false);
}

void RunnerMonitor::persistSnapshot()
{
    m_lastPersistedSnapshot = GitHubRunnerScanResult(*m_lastRefresh, m_runners, m_errors);
    if (m_dependencies.cacheSaver)
        m_dependencies.cacheSaver(*m_lastPersistedSnapshot);
}

std::optional<int> RunnerMonitor::refreshTimerInterval() const
{
    if (!m_refreshTimer)
        return std::nullopt;
    return m_refreshTimer->interval();
}

std::optional<qint64> RunnerMonitor::effectiveRefreshIntervalSeconds() const
{
    if (!m_refreshTimer)
        return std::nullopt;
    return m_effectiveIntervalSeconds;
}

bool RunnerMonitor::isRefreshIntervalStretched() const
{
    return m_refreshTimer && m_effectiveIntervalSeconds > m_configuredIntervalSeconds;
}

int RunnerMonitor::timerInterval(qint64 seconds) const
{
    const qint64 scale = std::max(1, m_dependencies.millisecondsPerSecond);
    // A huge stored interval is clamped rather than overflowing the timer.
    const qint64 limit = std::numeric_limits<int>::max() / scale;
    return int(std::min(seconds, limit) * scale);
}

void RunnerMonitor::applyBudgetInterval()
{
    if (!m_refreshTimer || !m_dependencies.apiBudget)
        return;
    const qint64 configured = m_configurationProvider().runnerRefreshIntervalSeconds;
    const qint64 seconds = m_dependencies.apiBudget->effectiveIntervalSeconds(configured);
    if (seconds < 1 || seconds == m_effectiveIntervalSeconds)
        return;
    m_configuredIntervalSeconds = configured;
    m_effectiveIntervalSeconds = seconds;
    m_refreshTimer->setInterval(timerInterval(seconds));
}

void RunnerMonitor::startPeriodicRefresh()
{
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    const AppConfiguration configuration = m_configurationProvider();
    const qint64 configured = configuration.runnerRefreshIntervalSeconds;
    if (!configuration.showRunnerMonitoring || configured < 1)
        return;
    const qint64 seconds = m_dependencies.apiBudget
        ? m_dependencies.apiBudget->effectiveIntervalSeconds(configured)
        : configured;
    m_configuredIntervalSeconds = configured;
    m_effectiveIntervalSeconds = seconds;
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(timerInterval(seconds));
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refreshNow(false); });
    m_refreshTimer->start();
}

void RunnerMonitor::restartMonitoring()
{
    startPeriodicRefresh();
    refreshNow(true);
}

void RunnerMonitor::refreshNow(bool force)
{
    const AppConfiguration configuration = m_configurationProvider();
    if (!configuration.showRunnerMonitoring) {
        // A running scan is not cancelled; it still publishes, but owes no follow-up.
        m_queuedRefresh = false;
        m_runners.clear();
        m_errors.clear();
        m_runnerFileProblems.clear();
        m_lastRefresh = m_dependencies.now();
        m_scannedRepoCount = 0;
        m_lastPersistedSnapshot.reset();
        if (m_dependencies.cacheClearer)
            m_dependencies.cacheClearer();
        Q_EMIT changed();
        return;
    }
    if (m_isRefreshing) {
        m_queuedRefresh = m_queuedRefresh || force;
        return;
    }
    m_isRefreshing = true;
    Q_EMIT changed();

    const std::optional<QString> prefix = RunnerScanner::normalizePrefix(configuration.runnerNamePrefix);
    BackgroundTasks::run([alive = m_alive, configuration, prefix, resolver = m_dependencies.slugResolver,
                          scan = m_dependencies.scanHandler, now = m_dependencies.now, this] {
        const RunnerRepositoryDiscovery::Found found = resolver(configuration);
        const QStringList slugs = RunnerScanner::normalizeRepoSlugs(found.slugs);
        const GitHubRunnerScanResult result
            = slugs.isEmpty() ? GitHubRunnerScanResult(now(), {}, {}) : scan(slugs, prefix);
        BackgroundTasks::postToMainThread(
            alive, [this, result, slugs, problems = found.problems] { publish(result, slugs, problems); });
    });
}

void RunnerMonitor::publish(const GitHubRunnerScanResult &result, const QStringList &slugs,
                            const QStringList &runnerFileProblems)
{
    // Each repository speaks for its own runners. One whose list could not be read (gh failed,
    // say) lists none and keeps the runners shown for it so far, next to its error; one that
    // answered replaces them, so runners it no longer lists are gone. Repositories no longer
    // scanned cannot have failed, so theirs drop out. A kept runner is last known, since the
    // last refresh that listed it, and no longer counts as online or busy.
    QList<GitHubRunnerStatus> runners = result.runners();
    const qsizetype listed = runners.size();
    const QDateTime seenAt = m_lastRefresh.value_or(result.generatedAt());
    for (const GitHubRunnerStatus &runner : std::as_const(m_runners)) {
        if (result.failedRepoSlugs().contains(runner.repoSlug()))
            runners.append(runner.keptSince(seenAt));
    }
    if (runners.size() > listed)
        std::stable_sort(runners.begin(), runners.end(), &RunnerScanner::lessThan);
    if (m_runners != runners)
        m_runners = runners;
    if (m_errors != result.errors())
        m_errors = result.errors();
    m_runnerFileProblems = runnerFileProblems;
    m_scannedRepoCount = int(slugs.size());
    m_lastRefresh = result.generatedAt();
    m_isRefreshing = false;
    applyBudgetInterval();

    if (m_runners.isEmpty()) {
        if (m_dependencies.cacheClearer)
            m_dependencies.cacheClearer();
        m_lastPersistedSnapshot.reset();
    } else if (!m_lastPersistedSnapshot || m_lastPersistedSnapshot->runners() != m_runners
               || m_lastPersistedSnapshot->errors() != m_errors
               || m_lastPersistedSnapshot->generatedAt().secsTo(*m_lastRefresh) >= kListingTimeSaveSeconds) {
        persistSnapshot();
    }
    Q_EMIT changed();

    if (m_queuedRefresh) {
        m_queuedRefresh = false;
        refreshNow(false);
    }
}
