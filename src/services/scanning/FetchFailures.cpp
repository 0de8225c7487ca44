/*
 * Keeps git's reason for the last failed fetch of each repository path and stamps it onto
 * repository snapshots. finished records or clears reasons, for one path or for a whole scan's
 * outcomes; forget and keepOnly drop paths. marked returns a snapshot, or each snapshot of a list,
 * with the reason set or cleared.
 */
#include "services/scanning/FetchFailures.h"

#include <QSet>

void FetchFailures::finished(const QString &path, const std::optional<QString> &failure)
{
    if (failure)
        m_reasons.insert(path, *failure);
    else
        m_reasons.remove(path);
}

void FetchFailures::finished(const QHash<QString, std::optional<QString>> &outcomes,
                             const QList<RepositoryReadProblem> &unreadable)
{
    QSet<QString> unreadablePaths;
    for (const RepositoryReadProblem &problem : unreadable)
        unreadablePaths.insert(problem.path());
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it) {
        // A success always clears the reason. A failure is stored only when the path was readable,
        // so an unreadable repository keeps whatever reason it had before.
        if (!it.value() || !unreadablePaths.contains(it.key()))
            finished(it.key(), it.value());
    }
}

void FetchFailures::forget(const QString &path)
{
    m_reasons.remove(path);
}

void FetchFailures::keepOnly(const QStringList &paths)
{
    const QSet<QString> kept(paths.cbegin(), paths.cend());
    // Erasing through the returned iterator keeps the walk valid while entries are removed.
    for (auto it = m_reasons.begin(); it != m_reasons.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = m_reasons.erase(it);
    }
}

GitRepository FetchFailures::marked(GitRepository repository) const
{
    const auto it = m_reasons.constFind(repository.path());
    // A placeholder has no upstream state to qualify, and a kept snapshot that cannot be read
    // now is shown as unreadable, not as out of date.
    if (it == m_reasons.cend() || repository.isPlaceholder() || repository.readProblem())
        repository.setFetchFailure(std::nullopt);
    else
        repository.setFetchFailure(*it);
    return repository;
}

QList<GitRepository> FetchFailures::marked(QList<GitRepository> repositories) const
{
    for (GitRepository &repository : repositories)
        repository = marked(std::move(repository));
    return repositories;
}
