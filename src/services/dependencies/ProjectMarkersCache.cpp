/*
 * Caches each repository's Node and Python project lists in a hash keyed by the repository path
 * string, guarded by one mutex. markers() compares the stored structure fingerprint and age with
 * the current ones and either returns the stored lists or walks the tree and stores the result.
 * invalidate() drops one entry. The clock and the walk can be injected through the constructor.
 */
#include "services/dependencies/ProjectMarkersCache.h"

#include "services/dependencies/ProjectDiscovery.h"

ProjectMarkersCache::ProjectMarkersCache(Clock now, Discover discover)
    : m_now(std::move(now))
    , m_discover(discover ? std::move(discover) : Discover(&ProjectMarkersCache::discoverMarkers))
{ }

ProjectMarkersCache &ProjectMarkersCache::shared()
{
    // A function-local static, so it is constructed once, on the first call.
    static ProjectMarkersCache instance;
    return instance;
}

DependencyMarkers ProjectMarkersCache::discoverMarkers(const QString &repoPath)
{
    using namespace DependencyScanner;
    DependencyMarkers markers;
    // Only the Node list is narrowed to the pnpm workspace; the Python list stays as the walk
    // found it.
    markers.nodeProjects
        = filterNodeProjectsToWorkspacePackages(discoverProjects(repoPath, nodeManifestNames()), repoPath);
    markers.pythonProjects = discoverProjects(repoPath, pythonManifestNames());
    return markers;
}

DependencyMarkers ProjectMarkersCache::markers(const QString &repoPath)
{
    // The file system is read outside the lock; two callers may both walk, the later store wins.
    const QString structure = DependencyScanner::structureFingerprint(repoPath);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(repoPath);
        if (it != m_entries.end()) {
            const QDateTime current = now();
            // A hit needs an unchanged fingerprint and an age under 300000 ms. Stored at 10:00:00,
            // a read at 10:04:59 is 299000 ms old and hits; at 10:05:00 it is 300000 ms old, not
            // less, so the tree is walked again.
            if (it->structureFingerprint == structure
                && it->cachedAt.msecsTo(current) < lifetimeMilliseconds) {
                it->lastAccessedAt = current;
                return it->markers;
            }
            // A stale entry is removed before the walk, so it no longer counts toward capacity.
            m_entries.erase(it);
        }
    }

    const DependencyMarkers found = m_discover(repoPath);
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A path already present, for example one stored by a concurrent walker, is simply replaced by
    // insert, so nothing is evicted for it.
    if (m_entries.size() >= capacity && !m_entries.contains(repoPath))
        evictLeastRecentlyUsed();
    const QDateTime stored = now();
    m_entries.insert(repoPath, Entry { found, structure, stored, stored });
    return found;
}

void ProjectMarkersCache::invalidate(const QString &repoPath)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.remove(repoPath);
}

int ProjectMarkersCache::size() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

QDateTime ProjectMarkersCache::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void ProjectMarkersCache::evictLeastRecentlyUsed()
{
    // A linear scan over at most 64 entries; on equal access times the first entry met in hash
    // order is evicted.
    auto oldest = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (oldest == m_entries.end() || it->lastAccessedAt < oldest->lastAccessedAt)
            oldest = it;
    }
    if (oldest != m_entries.end())
        m_entries.erase(oldest);
}
