/*
 * Turns a batch of changed repositories into a plan: targeted refreshes, a full scan, or
 * repositories left waiting for the running full scan. The waiting set carries over to
 * planAfterFullScan, which empties it.
 */
#include "services/scanning/FileEventRefreshPlanner.h"

#include <algorithm>

FileEventRefreshPlanner::Plan FileEventRefreshPlanner::plan(const std::optional<QSet<QString>> &affected,
                                                            const IsShown &isShown, bool fullScanRunning)
{
    Plan plan;
    // No set, an empty set, or more than four repositories gives a full scan and nothing else; for
    // example, five affected repositories give only fullScan.
    if (!affected || affected->isEmpty() || affected->size() > maxTargetedRepositories) {
        plan.fullScan = true;
        return plan;
    }
    QSet<QString> unshown;
    for (const QString &repo : *affected) {
        if (isShown(repo))
            plan.refreshNow.append(repo);
        else
            unshown.insert(repo);
    }
    if (!unshown.isEmpty()) {
        // Without a running scan only a full scan reads a repository that shows nothing yet.
        if (!fullScanRunning)
            return Plan { true, {}, {} };
        m_waitingForFullScan.unite(unshown);
        plan.waitForFullScan = QStringList(unshown.cbegin(), unshown.cend());
        std::sort(plan.waitForFullScan.begin(), plan.waitForFullScan.end());
    }
    std::sort(plan.refreshNow.begin(), plan.refreshNow.end());
    return plan;
}

FileEventRefreshPlanner::Plan FileEventRefreshPlanner::planAfterFullScan(const IsShown &isShown)
{
    Plan plan;
    for (const QString &repo : std::as_const(m_waitingForFullScan)) {
        if (isShown(repo))
            plan.refreshNow.append(repo);
        else
            plan.fullScan = true;
    }
    m_waitingForFullScan.clear();
    std::sort(plan.refreshNow.begin(), plan.refreshNow.end());
    return plan;
}
