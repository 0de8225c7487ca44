/*
 * Tracks which configured repositories have been read at least once, by marking an entry read when
 * a published snapshot or read problem carries its path. The constructor wires the scanner's and
 * the monitored list's signals to two handlers. A configuration change rebuilds the entries and
 * then re-marks them from what the scanner shows now. A repository or problem change only
 * re-marks. recount() emits changed() only when the read or configured count moved.
 */
#include "services/scanning/RepositoryReadProgress.h"

#include "services/core/RepositoryIdentities.h"
#include "services/scanning/MonitoredRepositoryPaths.h"
#include "services/scanning/RepositoryScanner.h"

RepositoryReadProgress::RepositoryReadProgress(RepositoryScanner *scanner,
                                               const MonitoredRepositoryPaths *monitored)
    : QObject(scanner)
{
    const auto noteShown = [this, scanner] {
        noteRead(scanner->repositories(), scanner->unreadableRepositories());
    };
    // The monitored list is the scanner's own, kept without asking the file system per change.
    const auto noteConfigured = [this, monitored, noteShown] {
        setConfiguredPaths(monitored->paths());
        noteShown();
    };
    connect(scanner, &RepositoryScanner::configurationChanged, this, noteConfigured);
    connect(monitored, &MonitoredRepositoryPaths::pathsChanged, this, noteConfigured);
    connect(scanner, &RepositoryScanner::repositoriesChanged, this, noteShown);
    connect(scanner, &RepositoryScanner::unreadableRepositoriesChanged, this, noteShown);
    // Run once here so the counts match the scanner before any signal arrives.
    noteConfigured();
}

void RepositoryReadProgress::setConfiguredPaths(const QStringList &paths)
{
    QList<Entry> configured;
    QHash<QString, qsizetype> indexOfPath;
    for (const QString &configuredPath : paths) {
        const QString path = RepositoryIdentities::spelledKey(configuredPath);
        // Paths are compared by their spelledKey, so two spellings with the same key count as one
        // repository, and the first spelling is kept.
        if (indexOfPath.contains(path))
            continue;
        const auto previous = m_indexOfPath.constFind(path);
        // A read mark carries over only for a key that was configured before; a new or re-added
        // path starts unread.
        const bool read = previous != m_indexOfPath.cend() && m_configured.at(*previous).read;
        indexOfPath.insert(path, configured.size());
        configured.append({ path, read });
    }
    m_configured = configured;
    m_indexOfPath = indexOfPath;
    recount();
}

void RepositoryReadProgress::noteRead(const QList<GitRepository> &repositories,
                                      const QList<RepositoryReadProblem> &problems)
{
    // Once complete, marking can add nothing; a path configured later makes the count incomplete
    // again through setConfiguredPaths().
    if (isComplete())
        return;
    // Snapshots and read problems carry the monitored path the scanner read, so the spelling is
    // enough; a path no longer monitored (a repository just removed) matches nothing.
    const auto mark = [this](const QString &shownPath) {
        const auto it = m_indexOfPath.constFind(RepositoryIdentities::spelledKey(shownPath));
        if (it != m_indexOfPath.cend())
            m_configured[*it].read = true;
    };
    for (const GitRepository &repository : repositories)
        mark(repository.path());
    for (const RepositoryReadProblem &problem : problems)
        mark(problem.path());
    recount();
}

void RepositoryReadProgress::recount()
{
    int read = 0;
    for (const Entry &entry : std::as_const(m_configured))
        read += entry.read ? 1 : 0;
    // The configured size is compared too: adding an unread path leaves the read count unchanged
    // but must still signal.
    const bool changedCounts = read != m_readCount || m_configured.size() != m_lastConfiguredCount;
    m_readCount = read;
    m_lastConfiguredCount = m_configured.size();
    if (changedCounts)
        Q_EMIT changed();
}
