#pragma once

#include "models/GitRepository.h"
#include "models/RepositoryReadProblem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Makes a configured repository that could not be read show as such in the published list: a
// snapshot kept from an earlier scan carries the problem, and a path without any snapshot gets
// a placeholder, so that it is never shown as fine nor silently left out. Pure; any thread.
class UnreadableRepositoryMarker
{
public:
    // `repositories` (sorted by name) with each problem set on the snapshot of its path, or a
    // placeholder added where there is none. Snapshots without a problem keep none.
    static QList<GitRepository> marked(QList<GitRepository> repositories,
                                       const QList<RepositoryReadProblem> &problems);

    // `repositories` without placeholders: the ones there is something to check dependencies
    // and issues of.
    static QList<GitRepository> withoutPlaceholders(const QList<GitRepository> &repositories);

    // The paths that `before` lists as placeholders and `after` with a snapshot: repositories
    // read well for the first time since they could not be read.
    static QStringList mended(const QList<GitRepository> &before, const QList<GitRepository> &after);

    // `problems` after one repository at `path` was read again: its entry replaced by `problem`,
    // dropped when it read well, or added in the order of `configuredPaths` (as scanned).
    static QList<RepositoryReadProblem> withOutcome(QList<RepositoryReadProblem> problems,
                                                    const QString &path,
                                                    const std::optional<RepositoryReadProblem> &problem,
                                                    const QStringList &configuredPaths);

    // A full scan's `scanned` problems (in the order of `configuredPaths`), except at the
    // `shownLater` paths, which were read again after the scan read them: there the problem in
    // `shown` stands, or none where that newer read went well.
    static QList<RepositoryReadProblem> newest(QList<RepositoryReadProblem> scanned,
                                               const QList<RepositoryReadProblem> &shown,
                                               const QSet<QString> &shownLater,
                                               const QStringList &configuredPaths);
};
