/*
 * Drives each repository through Idle, Planning, Confirming and Running. requestInstall moves a
 * repository to Planning and builds the plan on the background pool. finishPlanning records the
 * error or stores the plan as a pending request, which one presenter claims. answerConfirmation
 * then starts the run or resets, and finishRun records the outcome and asks for the refresh on
 * success. Results come back to the main thread under the alive token and a QPointer, and each
 * finish step drops a result whose phase or project key no longer matches.
 */
#include "services/dependencies/DependencyInstallRegistry.h"

#include "services/dependencies/DependencyInstallRun.h"
#include "services/dependencies/DependencyScanner.h"
#include "services/dependencies/InstallFailureCause.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Shared by the success message and clearRefreshingMessages, which finds those messages by this
// text.
const QString refreshingMarker = QStringLiteral("Refreshing dependency scan");

// Installs are background work of the lowest urgency; the pool's thread gets its priority back.
template<typename Work> auto atLowPriority(Work work)
{
    // Changes whichever pool thread runs the work, and only for the duration of the work.
    QThread *thread = QThread::currentThread();
    const QThread::Priority previous = thread->priority();
    thread->setPriority(QThread::LowPriority);
    auto result = work();
    // InheritPriority cannot be passed to setPriority, so a thread that reported it goes back to
    // NormalPriority.
    thread->setPriority(previous == QThread::InheritPriority ? QThread::NormalPriority : previous);
    return result;
}

} // namespace

DependencyInstallRegistry::DependencyInstallRegistry(QObject *parent)
    : QObject(parent)
    , m_timeoutPerStep(DependencyInstaller::defaultTimeoutPerStep)
{ }

DependencyInstallRegistry::~DependencyInstallRegistry()
{
    // Marks the token that each background task holds a copy of as no longer alive.
    m_alive->store(false);
}

DependencyInstallRegistry *DependencyInstallRegistry::shared()
{
    // The QPointer clears if the application object deletes the registry, so a later call builds a
    // new one.
    static QPointer<DependencyInstallRegistry> instance;
    if (!instance)
        instance = new DependencyInstallRegistry(QCoreApplication::instance());
    return instance;
}

QString DependencyInstallRegistry::projectKey(const DependencyEcosystemResult &result)
{
    const std::optional<QString> &project = result.project();
    // Absent and empty projects both map to "."; e.g. project apps/web gives the ecosystem's raw
    // value, a colon and apps/web.
    const QString path = (!project || project->isEmpty()) ? QStringLiteral(".") : *project;
    return rawValue(result.ecosystem()) + QLatin1Char(':') + path;
}

bool DependencyInstallRegistry::requestInstall(const QString &repoPath,
                                               const DependencyEcosystemResult &result,
                                               std::function<void()> onRefresh)
{
    // operator[] creates an Idle entry for a repository seen for the first time.
    Repository &repository = m_repositories[repoPath];
    // Any active phase refuses the request, whichever project asked.
    if (repository.phase != Phase::Idle)
        return false;
    const QString key = projectKey(result);
    repository.phase = Phase::Planning;
    repository.activeKey = key;
    repository.onRefresh = std::move(onRefresh);
    // Sent before planning starts, so cards show Planning at once.
    Q_EMIT changed(repoPath);

    // Choosing a Python interpreter may run pip, so even the plan stays off the main thread.
    BackgroundTasks::run([alive = m_alive, self = QPointer(this), repoPath, key, result] {
        const DependencyInstaller::PlanResult outcome
            = atLowPriority([&] { return DependencyInstaller::plan(result, repoPath); });
        BackgroundTasks::postToMainThread(alive, [self, repoPath, key, outcome] {
            if (self)
                self->finishPlanning(repoPath, key, outcome);
        });
    });
    return true;
}

void DependencyInstallRegistry::finishPlanning(const QString &repoPath, const QString &key,
                                               const DependencyInstaller::PlanResult &outcome)
{
    Repository &repository = m_repositories[repoPath];
    // A result whose phase or project no longer matches is dropped.
    if (repository.phase != Phase::Planning || repository.activeKey != key)
        return;
    if (const auto *error = std::get_if<DependencyInstallPlanError>(&outcome)) {
        // The error stays as the project's message after the repository goes back to Idle.
        repository.messages.insert(key, error->description());
        reset(repository);
        Q_EMIT changed(repoPath);
        return;
    }
    const DependencyInstallPlan &plan = std::get<DependencyInstallPlan>(outcome);
    repository.phase = Phase::Confirming;
    repository.pending = Request { repoPath, key, plan.summary, plan };
    // Nobody shows the request yet; the next claimConfirmation takes it.
    repository.presenter = nullptr;
    Q_EMIT changed(repoPath);
}

DependencyInstallRegistry::Phase DependencyInstallRegistry::phase(const QString &repoPath) const
{
    const auto it = m_repositories.constFind(repoPath);
    return it == m_repositories.cend() ? Phase::Idle : it->phase;
}

QString DependencyInstallRegistry::activeProjectKey(const QString &repoPath) const
{
    const auto it = m_repositories.constFind(repoPath);
    return it == m_repositories.cend() ? QString() : it->activeKey;
}

DependencyInstallRegistry::Phase DependencyInstallRegistry::projectPhase(const QString &repoPath,
                                                                         const QString &projectKey) const
{
    const auto it = m_repositories.constFind(repoPath);
    if (it == m_repositories.cend() || it->activeKey != projectKey)
        return Phase::Idle;
    return it->phase;
}

QString DependencyInstallRegistry::message(const QString &repoPath, const QString &projectKey) const
{
    const auto it = m_repositories.constFind(repoPath);
    return it == m_repositories.cend() ? QString() : it->messages.value(projectKey);
}

std::optional<DependencyInstallRegistry::Request>
DependencyInstallRegistry::claimConfirmation(const QString &repoPath, QObject *presenter)
{
    const auto it = m_repositories.find(repoPath);
    if (it == m_repositories.end() || it->phase != Phase::Confirming || !it->pending)
        return std::nullopt;
    // Only the first presenter gets the request. The QPointer clears when that presenter is
    // destroyed, which lets another claim it.
    if (it->presenter)
        return std::nullopt;
    it->presenter = presenter;
    return it->pending;
}

void DependencyInstallRegistry::answerConfirmation(const QString &repoPath, const QString &projectKey,
                                                   bool install)
{
    const auto it = m_repositories.find(repoPath);
    if (it == m_repositories.end() || it->phase != Phase::Confirming || !it->pending
        || it->pending->projectKey != projectKey)
        return;
    // Copied before the pending request is reset, since startRun still needs it.
    const Request request = *it->pending;
    it->pending.reset();
    it->presenter = nullptr;
    // A refusal returns to Idle and leaves the project's last message as it was.
    if (install)
        startRun(*it, request);
    else
        reset(*it);
    Q_EMIT changed(repoPath);
}

void DependencyInstallRegistry::startRun(Repository &repository, const Request &request)
{
    repository.phase = Phase::Running;
    // Replaces any earlier message of this project while the run lasts.
    repository.messages.insert(request.projectKey, installingMessage());
    // The timeout is copied now, so a later setTimeoutPerStep does not change this run.
    BackgroundTasks::run([alive = m_alive, self = QPointer(this), request, timeout = m_timeoutPerStep] {
        const CommandResult result = atLowPriority([&] {
            // Before anything runs, whatever the outcome, so the next scan looks at every project.
            DependencyScanner::invalidateCache(request.repoPath);
            return DependencyInstaller::run(request.plan, timeout);
        });
        BackgroundTasks::postToMainThread(alive, [self, request, result] {
            if (self)
                self->finishRun(request.repoPath, request.projectKey, result);
        });
    });
}

void DependencyInstallRegistry::finishRun(const QString &repoPath, const QString &key,
                                          const CommandResult &result)
{
    Repository &repository = m_repositories[repoPath];
    if (repository.phase != Phase::Running || repository.activeKey != key)
        return;
    // Copied because reset clears it, yet the callback still has to run below.
    const std::function<void()> onRefresh = repository.onRefresh;
    repository.messages.insert(key, outcomeMessage(result));
    reset(repository);
    Q_EMIT changed(repoPath);
    // The repository is already Idle here, so a listener or the callback may start the next
    // install.
    Q_EMIT installFinished(repoPath, key, result);
    // Same test as in outcomeMessage: no time-out, no non-empty launch error and exit status 0.
    const bool succeeded = !result.timedOut && !(result.launchError && !result.launchError->isEmpty())
        && result.terminationStatus == 0;
    if (succeeded && onRefresh)
        onRefresh();
}

void DependencyInstallRegistry::reset(Repository &repository)
{
    // Messages stay; only the active install's state is cleared.
    repository.phase = Phase::Idle;
    repository.activeKey.clear();
    repository.pending.reset();
    repository.presenter = nullptr;
    repository.onRefresh = nullptr;
}

void DependencyInstallRegistry::clearRefreshingMessages(const QString &repoPath)
{
    const auto it = m_repositories.find(repoPath);
    if (it == m_repositories.end())
        return;
    const qsizetype removed
        = it->messages.removeIf([](const auto &entry) { return entry.value().contains(refreshingMarker); });
    if (removed > 0)
        Q_EMIT changed(repoPath);
}

QString DependencyInstallRegistry::installingMessage()
{
    // U+2026 is the horizontal ellipsis.
    return QStringLiteral("Installing dependencies") + QChar(0x2026);
}

QString DependencyInstallRegistry::outcomeMessage(const CommandResult &result)
{
    // A time-out wins over a launch error, and both win over the exit status.
    if (result.timedOut)
        return QStringLiteral("Install timed out.");
    if (result.launchError && !result.launchError->isEmpty())
        return *result.launchError;
    if (result.terminationStatus == 0)
        return QStringLiteral("Install completed. ") + refreshingMarker + QChar(0x2026);
    // When no cause is found, the bare exit status is used, e.g. status 1 gives "Install failed
    // (1).".
    const QString cause = DependencyScanner::installFailureCause(result.standardError, result.standardOutput);
    if (!cause.isEmpty())
        return QStringLiteral("Install failed: ") + cause;
    return QStringLiteral("Install failed (") + QString::number(result.terminationStatus)
        + QStringLiteral(").");
}
