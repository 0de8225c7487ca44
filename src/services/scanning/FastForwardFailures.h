#pragma once

#include "models/GitRepository.h"

#include <QHash>
#include <QList>
#include <QString>

// Why the last fast-forward of each repository failed, kept for its card until it no longer
// holds. Refreshes that follow a failed fast-forward at once (file events from the fetch, a
// refresh queued behind it) find the repository as the failure left it; only a snapshot whose
// git state differs from that one, or a fast-forward that succeeds, takes the reason away. A
// repository no longer configured takes its reason with it, so that adding it again starts
// without one.
class FastForwardFailures
{
public:
    // A fast-forward of `repository`'s path ended: with `failure` when git refused or could not
    // run, `repository` being the entry as the fast-forward left it; without one when it worked.
    void finished(const QString &path, const std::optional<QString> &failure,
                  const GitRepository &repository);

    // A new snapshot was stored. Returns whether it took a reason away.
    bool noteSnapshot(const GitRepository &repository);
    // The same for every entry of a full scan's list; the reasons of paths it no longer lists
    // go too.
    bool noteSnapshots(const QList<GitRepository> &repositories);
    // `path` was removed from the configuration. Returns whether it had a reason.
    bool forget(const QString &path);

    // The reason shown for `path`; empty when its last fast-forward did not fail.
    QString reason(const QString &path) const;

private:
    struct Failure
    {
        QString reason;
        GitRepository state;
    };
    QHash<QString, Failure> m_failures;
};
