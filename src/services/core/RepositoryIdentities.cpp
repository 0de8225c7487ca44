#include "services/core/RepositoryIdentities.h"

#include "services/core/RepositoryDiscovery.h"

#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<quint64> lookups { 0 };

} // namespace

RepositoryIdentities::RepositoryIdentities(const QStringList &paths)
{
    for (const QString &path : paths)
        insert(path);
}

QString RepositoryIdentities::identity(const QString &path)
{
    const QString normalized = RepositoryDiscovery::normalizePath(path);
    lookups.fetch_add(1, std::memory_order_relaxed);
    const QString canonical = QFileInfo(normalized).canonicalFilePath();
    // A missing directory (a drive not mounted, a clone not made yet) is compared as written.
    return canonical.isEmpty() ? normalized : canonical;
}

quint64 RepositoryIdentities::fileSystemLookups()
{
    return lookups.load(std::memory_order_relaxed);
}

QStringList RepositoryIdentities::firstOfEach(const QStringList &paths)
{
    RepositoryIdentities kept;
    QStringList result;
    for (const QString &path : paths) {
        if (kept.insert(path))
            result.append(path);
    }
    return result;
}

bool RepositoryIdentities::insert(const QString &path)
{
    const QString key = identity(path);
    if (m_pathByIdentity.contains(key))
        return false;
    m_pathByIdentity.insert(key, path);
    return true;
}

std::optional<QString> RepositoryIdentities::find(const QString &path) const
{
    const auto found = m_pathByIdentity.constFind(identity(path));
    if (found == m_pathByIdentity.cend())
        return std::nullopt;
    return *found;
}
