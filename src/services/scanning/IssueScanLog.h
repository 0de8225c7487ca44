#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// What the issue scans write to the scan log: what ran, failed or changed. A repository skipped
// for the same reason as the last time writes nothing, and a loop's "ISSUES scan scheduled" line
// is written just before the first line of the loop that is written, so an idle refresh that
// only skips what it skipped before leaves the log alone. Thread-safe: results are written from
// the worker threads that scanned.
class IssueScanLog
{
public:
    // A loop over `repositoryCount` repositories begins.
    void scheduled(int generation, const QString &policyName, qsizetype repositoryCount);

    // One repository's outcome, in the log's wording; `skipped` when nothing was asked of GitHub.
    void result(const QString &path, const QString &outcome, bool skipped);

private:
    std::mutex m_mutex;
    QString m_pendingScheduledLine;
    // The outcome of each repository whose last scan was skipped.
    QHash<QString, QString> m_skippedAs;
};
