#pragma once

#include "models/GitRepository.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>

// Orders the git reads of repositories, so that a shown snapshot never gives way to one read
// before it. A full scan that read a repository before a targeted refresh did must not put its
// older snapshot back when it publishes; a targeted refresh that read before a full scan must not
// replace the scan's snapshot when it finishes last. A read is ordered by when it started: what
// changed before then is in it.
// stamp() may be called on any thread; the rest belongs to the main thread.
class RepositoryReadOrder
{
public:
    using Stamp = quint64;

    // Taken right before a read starts: greater than every stamp taken before.
    Stamp stamp();

    // Whether a snapshot of `path` read at `stamp` may replace the shown one; it is then noted as
    // shown.
    bool admit(const QString &path, Stamp stamp);

    // A full scan's list with each repository whose shown snapshot was read after the scan's read
    // of it taken from `shown` instead. A path without a stamp in `readStamps` counts as read
    // before any other read. What is returned is noted as shown; paths it no longer lists are
    // forgotten.
    QList<GitRepository> newest(QList<GitRepository> scanned, const QHash<QString, Stamp> &readStamps,
                                const QList<GitRepository> &shown);

private:
    std::atomic<Stamp> m_next { 1 };
    QHash<QString, Stamp> m_shownStamps;
};
