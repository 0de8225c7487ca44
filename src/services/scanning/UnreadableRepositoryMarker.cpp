/*
 * Merges read problems into the published repository list and keeps the problem list up to date,
 * all by path. marked() attaches or clears each snapshot's problem and adds placeholders. mended()
 * compares two published lists. withOutcome() folds in one repository's re-read. newest()
 * reconciles a full scan's problems with re-reads that finished after it. withoutPlaceholders()
 * filters placeholders out.
 */
#include "services/scanning/UnreadableRepositoryMarker.h"

#include "services/scanning/RepositoryRefreshSupport.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QList<GitRepository> UnreadableRepositoryMarker::marked(QList<GitRepository> repositories,
                                                        const QList<RepositoryReadProblem> &problems)
{
    // If two problems share a path, the later one in `problems` wins.
    QHash<QString, RepositoryReadProblem> problemByPath;
    for (const RepositoryReadProblem &problem : problems)
        problemByPath.insert(problem.path(), problem);

    QSet<QString> listed;
    for (GitRepository &repository : repositories) {
        listed.insert(repository.path());
        const auto problem = problemByPath.constFind(repository.path());
        // A snapshot whose path has no problem loses any problem it still carried, so a repository
        // that reads well again shows as fine.
        if (problem != problemByPath.cend())
            repository.setReadProblem(*problem);
        else if (repository.readProblem())
            repository.setReadProblem(std::nullopt);
    }

    bool added = false;
    // A problem with no snapshot becomes a placeholder. Adding its path to `listed` stops a second
    // problem for the same path from adding a second placeholder.
    for (const RepositoryReadProblem &problem : problems) {
        if (listed.contains(problem.path()))
            continue;
        listed.insert(problem.path());
        repositories.append(GitRepository::placeholder(problem));
        added = true;
    }
    // The listed ones are in the merge's order already and keep their places.
    if (added)
        repositories = RepositoryRefreshSupport::sortedByName(std::move(repositories));
    return repositories;
}

QStringList UnreadableRepositoryMarker::mended(const QList<GitRepository> &before,
                                               const QList<GitRepository> &after)
{
    // The result follows the order of `after`. A path that is a placeholder in both lists, or
    // missing from `before`, is not included.
    QSet<QString> placeholders;
    for (const GitRepository &repository : before) {
        if (repository.isPlaceholder())
            placeholders.insert(repository.path());
    }
    QStringList paths;
    for (const GitRepository &repository : after) {
        if (!repository.isPlaceholder() && placeholders.contains(repository.path()))
            paths.append(repository.path());
    }
    return paths;
}

QList<RepositoryReadProblem>
UnreadableRepositoryMarker::withOutcome(QList<RepositoryReadProblem> problems, const QString &path,
                                        const std::optional<RepositoryReadProblem> &problem,
                                        const QStringList &configuredPaths)
{
    // Only the first entry with this path is replaced or removed.
    const auto existing = std::find_if(problems.begin(), problems.end(),
                                       [&path](const RepositoryReadProblem &p) { return p.path() == path; });
    if (existing != problems.end()) {
        if (problem)
            *existing = *problem;
        else
            problems.erase(existing);
        return problems;
    }
    if (!problem)
        return problems;
    // Before the first listed problem that is configured after this path.
    const qsizetype position = configuredPaths.indexOf(path);
    // Example: configured [a, b, c], problems [a, c], new problem b at position 1. Entry a (0) is
    // passed and c (2 > 1) stops the loop, so b goes between them. An unconfigured path (position
    // -1) skips the loop and goes first. Unconfigured listed entries (-1) are always passed over.
    auto at = problems.begin();
    while (at != problems.end() && position >= 0) {
        const qsizetype other = configuredPaths.indexOf(at->path());
        if (other > position)
            break;
        ++at;
    }
    problems.insert(at, *problem);
    return problems;
}

QList<RepositoryReadProblem> UnreadableRepositoryMarker::newest(QList<RepositoryReadProblem> scanned,
                                                                const QList<RepositoryReadProblem> &shown,
                                                                const QSet<QString> &shownLater,
                                                                const QStringList &configuredPaths)
{
    // With no re-reads, the scan's list is already the newest.
    if (shownLater.isEmpty())
        return scanned;
    // All scanned entries at re-read paths are dropped first, then the shown problem for each such
    // path is put back at its configured place. A re-read that went well has no entry in `shown`,
    // so its path stays clear.
    scanned.removeIf(
        [&](const RepositoryReadProblem &problem) { return shownLater.contains(problem.path()); });
    for (const RepositoryReadProblem &problem : shown) {
        if (shownLater.contains(problem.path()))
            scanned = withOutcome(std::move(scanned), problem.path(), problem, configuredPaths);
    }
    return scanned;
}

QList<GitRepository> UnreadableRepositoryMarker::withoutPlaceholders(const QList<GitRepository> &repositories)
{
    // Keeps the input order.
    QList<GitRepository> readable;
    readable.reserve(repositories.size());
    for (const GitRepository &repository : repositories) {
        if (!repository.isPlaceholder())
            readable.append(repository);
    }
    return readable;
}
