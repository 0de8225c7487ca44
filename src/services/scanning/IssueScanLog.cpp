/*
 * Writes issue-scan lines to ScanLog under one mutex, holding each loop's scheduled line back
 * until a result of that loop is written and dropping a path's repeated identical skips.
 */
#include "services/scanning/IssueScanLog.h"

#include "services/core/ScanLog.h"

void IssueScanLog::scheduled(int generation, const QString &policyName, qsizetype repositoryCount)
{
    std::lock_guard lock(m_mutex);
    // Replaces any scheduled line an earlier loop left unwritten.
    m_pendingScheduledLine = QStringLiteral("ISSUES scan scheduled generation=%1 policy=%2 repositories=%3")
                                 .arg(generation)
                                 .arg(policyName)
                                 .arg(repositoryCount);
}

void IssueScanLog::result(const QString &path, const QString &outcome, bool skipped)
{
    std::lock_guard lock(m_mutex);
    if (skipped) {
        const auto last = m_skippedAs.constFind(path);
        // A repeated skip returns before the pending line is flushed, so that line stays held
        // back.
        if (last != m_skippedAs.cend() && *last == outcome)
            return;
        m_skippedAs.insert(path, outcome);
    } else {
        // A result that is not a skip clears the record, so the next skip of this path is written
        // again.
        m_skippedAs.remove(path);
    }
    if (!m_pendingScheduledLine.isEmpty()) {
        ScanLog::write(m_pendingScheduledLine);
        m_pendingScheduledLine.clear();
    }
    ScanLog::write(QStringLiteral("ISSUES scan result %1: %2").arg(path, outcome));
}
