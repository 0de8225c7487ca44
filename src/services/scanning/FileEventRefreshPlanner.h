#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Decides what a batch of file changes refreshes: its repositories one by one, at once, also
// while a full scan runs; a full scan only for what no targeted refresh can cover (a path in no
// known repository, lost events, changes across many repositories). A repository the running
// full scan has not shown yet waits for it to publish, so changes that keep coming during full
// scans never ask for one full scan after another.
class FileEventRefreshPlanner
{
public:
    // More changed repositories than this in one batch are left to a full scan.
    static constexpr int maxTargetedRepositories = 4;

    struct Plan
    {
        bool fullScan = false;
        // Sorted, as is the next.
        QStringList refreshNow;
        // Left until the running full scan has published.
        QStringList waitForFullScan;
    };
    using IsShown = std::function<bool(const QString &repoPath)>;

    // `affected`: the repositories the changed paths lie in; nothing when a path lies in none of
    // them or events were lost.
    Plan plan(const std::optional<QSet<QString>> &affected, const IsShown &isShown, bool fullScanRunning);
    // After a full scan has published: the repositories that waited for it.
    Plan planAfterFullScan(const IsShown &isShown);

private:
    QSet<QString> m_waitingForFullScan;
};
