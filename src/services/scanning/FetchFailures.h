#pragma once

#include "models/GitRepository.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Why the last fetch from each repository's remote failed, kept until a later fetch succeeds.
// A snapshot read after a failed fetch still shows the upstream state of the fetch before, so
// every snapshot the scanner stores is marked with its repository's reason.
class FetchFailures
{
public:
    // A fetch of `path` ended: with git's reason when it failed, without one when it worked.
    void finished(const QString &path, const std::optional<QString> &failure);
    // The same for each fetch of a full scan, by path.
    void finished(const QHash<QString, std::optional<QString>> &outcomes);

    // `repository` with the reason of its last fetch, or none.
    GitRepository marked(GitRepository repository) const;
    QList<GitRepository> marked(QList<GitRepository> repositories) const;

private:
    QHash<QString, QString> m_reasons;
};
