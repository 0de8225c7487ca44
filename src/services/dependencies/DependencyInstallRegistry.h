#pragma once

#include "models/DependencyEcosystemResult.h"
#include "services/core/BackgroundTasks.h"
#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstallPlan.h"
#include "services/dependencies/DependencyInstallPlanner.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// Keeps the dependency installs of every repository, outside the cards that start and show
// them: a card can be rebuilt at any time (re-layout, new snapshot, other window) without losing
// a running install, and a rebuilt card shows the state it finds here.
//
// A repository has at most one install at a time, from the plan through the confirmation to the
// end of the run; a request while one is active is refused. Installs and messages are keyed by
// the project key (ecosystem and project path), which, unlike a result's id, does not change
// with the project's update count.
//
// Plans, the cache invalidation and the run happen on the app's background pool; every state
// change happens on the main thread and is announced with changed().
class DependencyInstallRegistry : public QObject
{
    Q_OBJECT

public:
    enum class Phase {
        Idle,
        // The plan is being built.
        Planning,
        // The plan waits for the user's answer.
        Confirming,
        // The steps run.
        Running,
    };
    Q_ENUM(Phase)

    // An install waiting for confirmation.
    struct Request
    {
        QString repoPath;
        QString projectKey;
        // The plan's summary.
        QString title;
        DependencyInstallPlan plan;
    };

    explicit DependencyInstallRegistry(QObject *parent = nullptr);
    ~DependencyInstallRegistry() override;

    // The app's registry, owned by the application object.
    static DependencyInstallRegistry *shared();

    // "<ecosystem>:<project>", the project being "." for the repository root.
    static QString projectKey(const DependencyEcosystemResult &result);

    // 900 s unless changed.
    double timeoutPerStep() const { return m_timeoutPerStep; }
    void setTimeoutPerStep(double seconds) { m_timeoutPerStep = seconds; }

    // Starts building the plan of `result`'s project. Refused (false) while the repository has
    // an install. `onRefresh` is called after a successful run, also when the card that asked
    // is gone by then.
    bool requestInstall(const QString &repoPath, const DependencyEcosystemResult &result,
                        std::function<void()> onRefresh);

    // The repository's install: its phase and project (Idle and empty when there is none).
    Phase phase(const QString &repoPath) const;
    QString activeProjectKey(const QString &repoPath) const;
    // The phase of one project: the repository's phase for its active project, else Idle.
    Phase projectPhase(const QString &repoPath, const QString &projectKey) const;
    // The last install message of a project (empty when there is none).
    QString message(const QString &repoPath, const QString &projectKey) const;

    // The request of the repository that waits for an answer, for `presenter` to show, when
    // nobody shows it yet or whoever did has gone away without answering.
    std::optional<Request> claimConfirmation(const QString &repoPath, QObject *presenter);
    // The answer to the repository's confirmation of `projectKey`; Install starts the run.
    void answerConfirmation(const QString &repoPath, const QString &projectKey, bool install);

    // Drops the repository's "Refreshing dependency scan" messages, once that scan has ended.
    void clearRefreshingMessages(const QString &repoPath);

    static QString installingMessage();
    // What a finished run says: time-out, launch error, success or the lines of its standard
    // error that give the cause of the failure.
    static QString outcomeMessage(const CommandResult &result);

Q_SIGNALS:
    // Something about the repository's installs changed.
    void changed(const QString &repoPath);
    // A run ended; sent after its message was set and before the refresh is asked for.
    void installFinished(const QString &repoPath, const QString &projectKey, const CommandResult &result);

private:
    struct Repository
    {
        Phase phase = Phase::Idle;
        QString activeKey;
        std::optional<Request> pending;
        QPointer<QObject> presenter;
        std::function<void()> onRefresh;
        QHash<QString, QString> messages;
    };

    void finishPlanning(const QString &repoPath, const QString &key,
                        const DependencyInstaller::PlanResult &outcome);
    void startRun(Repository &repository, const Request &request);
    void finishRun(const QString &repoPath, const QString &key, const CommandResult &result);
    void reset(Repository &repository);

    QHash<QString, Repository> m_repositories;
    double m_timeoutPerStep;
    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
};
