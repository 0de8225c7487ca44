#pragma once

#include "services/dependencies/DependencyMarkers.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>

// Remembers each repository's projects for a while, so that a scan walks the tree only when the
// repository's first-level structure changed, the entry is 300 s old, or it was dropped.
// In memory only; safe to use from any thread.
class ProjectMarkersCache
{
public:
    using Clock = std::function<QDateTime()>;
    using Discover = std::function<DependencyMarkers(const QString &repoPath)>;

    static constexpr qint64 lifetimeMilliseconds = 300 * 1000;
    static constexpr int capacity = 64;

    // An empty clock reads the system time; an empty discover walks the tree (discoverMarkers).
    explicit ProjectMarkersCache(Clock now = {}, Discover discover = {});

    // The instance the dependency scan uses.
    static ProjectMarkersCache &shared();

    // The Node projects (narrowed to the pnpm workspace) and the Python projects of the tree.
    static DependencyMarkers discoverMarkers(const QString &repoPath);

    // The stored markers while they still hold, else a new walk (stored for next time).
    DependencyMarkers markers(const QString &repoPath);
    void invalidate(const QString &repoPath);

    int size() const;

private:
    struct Entry
    {
        DependencyMarkers markers;
        QString structureFingerprint;
        QDateTime cachedAt;
        QDateTime lastAccessedAt;
    };

    QDateTime now() const;
    void evictLeastRecentlyUsed();

    Clock m_now;
    Discover m_discover;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};
