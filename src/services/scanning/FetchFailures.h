#pragma once

#include "models/GitRepository.h"
#include "models/RepositoryReadProblem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Why the last fetch from each repository's remote failed, kept until a later fetch succeeds.
// A snapshot read after a failed fetch still shows the upstream state of the fetch before, so
// every snapshot the scanner stores is marked with its repository's reason. A repository that
// could not be read is not marked: its fetch most likely failed for the same reason, which its
// read problem says already.
class FetchFailures
{
public:
    // A fetch of `path` ended: with git's reason when it failed, without one when it worked.
    void finished(const QString &path, const std::optional<QString> &failure);
    // The same for each fetch of a full scan, by path. A failure at a path the scan could not
    // read (`unreadable`) says nothing about the remote and is not recorded.
    void finished(const QHash<QString, std::optional<QString>> &outcomes,
                  const QList<RepositoryReadProblem> &unreadable);

    // `path` was removed from the configuration: added again, it starts without a reason.
    void forget(const QString &path);
    // Forgets every path but these, the ones a full scan covered.
    void keepOnly(const QStringList &paths);

    // `repository` with the reason of its last fetch, or none; none while it cannot be read.
    GitRepository marked(GitRepository repository) const;
    QList<GitRepository> marked(QList<GitRepository> repositories) const;

private:
    QHash<QString, QString> m_reasons;
};
