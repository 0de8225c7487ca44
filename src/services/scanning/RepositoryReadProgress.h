#pragma once

#include "models/GitRepository.h"
#include "models/RepositoryReadProblem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class MonitoredRepositoryPaths;
class RepositoryScanner;

// How far reading the configured repositories has got: which of them have been read at least
// once, with a snapshot or with a read problem. Until every one has, what is shown is a partial
// picture, and no view may call it complete ("in order", "healthy"). A repository added later
// counts as not read until a scan reads it. Follows the scanner it is made for: it updates on the
// scanner's configuration, repository and read-problem signals, before anything else hears of them.
// Main thread only.
class RepositoryReadProgress : public QObject
{
    Q_OBJECT

public:
    // Connects to `scanner`'s signals first, so views that refresh on them see current counts;
    // `monitored` is the scanner's list of configured repositories, one path each.
    RepositoryReadProgress(RepositoryScanner *scanner, const MonitoredRepositoryPaths *monitored);

    // Configured repositories, one per repository, and how many of them have been read.
    int configuredCount() const { return int(m_configured.size()); }
    int readCount() const { return m_readCount; }
    // Every configured repository has been read (also when none is configured).
    bool isComplete() const { return m_readCount >= configuredCount(); }

    // The configured paths (as written, one per repository). Read marks of paths no longer
    // configured are dropped, so a path removed and added again counts as not read.
    void setConfiguredPaths(const QStringList &paths);
    // Marks the configured repositories among the published snapshots and the read problems.
    void noteRead(const QList<GitRepository> &repositories, const QList<RepositoryReadProblem> &problems);

Q_SIGNALS:
    // The read or configured count changed.
    void changed();

private:
    struct Entry
    {
        QString path;
        bool read = false;
    };
    void recount();

    QList<Entry> m_configured;
    QHash<QString, qsizetype> m_indexOfPath;
    int m_readCount = 0;
    qsizetype m_lastConfiguredCount = 0;
};
