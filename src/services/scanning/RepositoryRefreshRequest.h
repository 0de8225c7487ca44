#pragma once

#include <QDebug>
#include <QString>

// Where a request for a full scan came from. The declaration order is not the merge priority.
enum class RepositoryRefreshTrigger {
    Initial,
    FileSystemEvent,
    Manual,
    Periodic,
};

// Rank used when a request is merged into the queued one: manual 3, initial 2, periodic 1,
// file-system event 0.
int repositoryRefreshTriggerPriority(RepositoryRefreshTrigger trigger);

// "initial", "fileSystemEvent", "manual" or "periodic", for log lines and test output.
QString repositoryRefreshTriggerName(RepositoryRefreshTrigger trigger);

QDebug operator<<(QDebug debug, RepositoryRefreshTrigger trigger);

// What a caller hands to the scanner's requestRefresh: the origin and what to do besides the
// git snapshot. Callers set all five fields.
struct RepositoryRefreshRequest
{
    RepositoryRefreshTrigger trigger = RepositoryRefreshTrigger::Initial;
    // Run the dependency scan over the repositories after the git scan.
    bool refreshDependencies = false;
    // Run the issue scan after the git scan (only while issues are shown).
    bool refreshIssues = false;
    // The issue scan bypasses the issue cache.
    bool forceIssueRefresh = false;
    // Fetch every repository's remotes before its snapshot.
    bool refreshRemotes = false;

    // Folds a request that arrives while a scan runs into the one already queued: the incoming
    // trigger wins only with a strictly higher priority (a tie keeps the queued one), and each
    // flag is set when either request sets it.
    // What the user's own refreshes ask for (the Scan button, a card's refresh, adding or
    // removing a repository): a manual scan with every flag set.
    static RepositoryRefreshRequest manualFull()
    {
        return { RepositoryRefreshTrigger::Manual, true, true, true, true };
    }

    static RepositoryRefreshRequest merged(const RepositoryRefreshRequest &queued,
                                           const RepositoryRefreshRequest &incoming);

    friend bool operator==(const RepositoryRefreshRequest &, const RepositoryRefreshRequest &) = default;
};

QDebug operator<<(QDebug debug, const RepositoryRefreshRequest &request);
