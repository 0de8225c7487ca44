/*
 * Ranks, names and merges the scanner's refresh requests. merged() combines a queued request with
 * one that arrives while a scan runs. It takes the trigger of higher rank and ORs each flag. The
 * two debug operators print triggers by name for logs.
 */
#include "services/scanning/RepositoryRefreshRequest.h"

int repositoryRefreshTriggerPriority(RepositoryRefreshTrigger trigger)
{
    switch (trigger) {
    case RepositoryRefreshTrigger::Initial:
        return 2;
    case RepositoryRefreshTrigger::FileSystemEvent:
        return 0;
    case RepositoryRefreshTrigger::Manual:
        return 3;
    case RepositoryRefreshTrigger::Periodic:
        return 1;
    }
    // Reached only with a value outside the enumerators, which ranks lowest.
    return 0;
}

QString repositoryRefreshTriggerName(RepositoryRefreshTrigger trigger)
{
    switch (trigger) {
    case RepositoryRefreshTrigger::Initial:
        return QStringLiteral("initial");
    case RepositoryRefreshTrigger::FileSystemEvent:
        return QStringLiteral("fileSystemEvent");
    case RepositoryRefreshTrigger::Manual:
        return QStringLiteral("manual");
    case RepositoryRefreshTrigger::Periodic:
        return QStringLiteral("periodic");
    }
    // A value outside the enumerators gets an empty name.
    return QString();
}

QDebug operator<<(QDebug debug, RepositoryRefreshTrigger trigger)
{
    // The saver restores the stream's quoting and spacing settings when the operator returns.
    QDebugStateSaver saver(debug);
    debug.noquote() << repositoryRefreshTriggerName(trigger);
    return debug;
}

RepositoryRefreshRequest RepositoryRefreshRequest::merged(const RepositoryRefreshRequest &queued,
                                                          const RepositoryRefreshRequest &incoming)
{
    // Example: a periodic request (rank 1) arriving after a queued initial one (2) leaves the
    // trigger initial, but if it asks for remotes the merged request still fetches them.
    const bool incomingWins = repositoryRefreshTriggerPriority(incoming.trigger)
        > repositoryRefreshTriggerPriority(queued.trigger);
    return RepositoryRefreshRequest {
        .trigger = incomingWins ? incoming.trigger : queued.trigger,
        .refreshDependencies = queued.refreshDependencies || incoming.refreshDependencies,
        .refreshIssues = queued.refreshIssues || incoming.refreshIssues,
        .forceIssueRefresh = queued.forceIssueRefresh || incoming.forceIssueRefresh,
        .refreshRemotes = queued.refreshRemotes || incoming.refreshRemotes,
    };
}

QDebug operator<<(QDebug debug, const RepositoryRefreshRequest &request)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "RepositoryRefreshRequest(" << request.trigger
                    << ", dependencies=" << request.refreshDependencies
                    << ", issues=" << request.refreshIssues << ", forceIssues=" << request.forceIssueRefresh
                    << ", remotes=" << request.refreshRemotes << ')';
    return debug;
}
