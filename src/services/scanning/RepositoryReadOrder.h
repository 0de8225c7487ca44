#pragma once

#include "models/GitRepository.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>

// Orders the git reads of repositories, so that what a repository shows never gives way to an
// outcome read before it, whether that read gave a snapshot or failed. A full scan that read a
// repository before a targeted refresh did must not put its older snapshot or its older failure
// back when it publishes; a targeted refresh that read before a full scan must not replace the
// scan's outcome when it finishes last. A read is ordered by when it started: what changed
// before then is in it.
// stamp() may be called on any thread; the rest belongs to the main thread.
class RepositoryReadOrder
{
public:
    using Stamp = quint64;

    // Taken right before a read starts: greater than every stamp taken before.
    Stamp stamp();

    // Whether the outcome of a read of `path` at `stamp`, a snapshot or a failure, may replace
    // the shown one; it is then noted as shown.
    bool admit(const QString &path, Stamp stamp);

    // The paths a full scan read (`readStamps`) whose shown outcome, in `shown`, was read after
    // the scan read them: there the shown snapshot and read problem stand, not the scan's.
    QSet<QString> shownLater(const QHash<QString, Stamp> &readStamps,
                             const QList<GitRepository> &shown) const;

    // A full scan's list with the entries of shownLater() taken from `shown` instead: a newer
    // snapshot replaces the scan's, or is added where the scan has none; a newer failure keeps
    // the snapshot shown with it, or the scan's where only a placeholder is shown. A path without
    // a stamp in `readStamps` counts as read before any other read. What is returned is noted as
    // shown, failures included; paths neither listed nor read are forgotten.
    QList<GitRepository> newest(QList<GitRepository> scanned, const QHash<QString, Stamp> &readStamps,
                                const QList<GitRepository> &shown);

private:
    std::atomic<Stamp> m_next { 1 };
    QHash<QString, Stamp> m_shownStamps;
};
