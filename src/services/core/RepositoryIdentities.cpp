/*
 * Tells apart paths to different repositories by a key: the device and inode from stat when the
 * path can be looked at, otherwise its normalised spelling. An instance maps each key to the first
 * path inserted with it, so insert, find and contains each stat the path and add to the lookup
 * counter. The overload of firstOfEach that takes a keys map works from given keys and spellings
 * and never touches the file system.
 */
#include "services/core/RepositoryIdentities.h"

#include "services/core/RepositoryDiscovery.h"

#include <QFile>
#include <QSet>

#include <atomic>
#include <sys/stat.h>

namespace {

// Relaxed order is enough: the counter orders nothing else and only its total is read.
std::atomic<quint64> lookups { 0 };

} // namespace

RepositoryIdentities::RepositoryIdentities(const QStringList &paths)
{
    for (const QString &path : paths)
        insert(path);
}

QString RepositoryIdentities::key(const QString &path)
{
    const QString normalized = spelledKey(path);
    lookups.fetch_add(1, std::memory_order_relaxed);
    struct stat status;
    // A failed stat falls back to the spelling, so two such paths count as one repository only
    // when they normalise alike.
    if (::stat(QFile::encodeName(normalized).constData(), &status) != 0)
        return normalized;
    // Never a path: those start with "/".
    return QStringLiteral("inode:%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
}

QString RepositoryIdentities::spelledKey(const QString &path)
{
    return RepositoryDiscovery::normalizePath(path);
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

QStringList RepositoryIdentities::firstOfEach(const QStringList &paths, const QHash<QString, QString> &keys)
{
    // Paths spelled alike are one repository whether their keys are known or not.
    QSet<QString> seen;
    QStringList result;
    for (const QString &path : paths) {
        const QString spelled = spelledKey(path);
        const QString key = keys.value(path, spelled);
        // Both keys are checked and recorded: a path with a known inode key and a later path
        // without one still match when their spellings agree.
        if (seen.contains(key) || seen.contains(spelled))
            continue;
        seen.insert(key);
        seen.insert(spelled);
        result.append(path);
    }
    return result;
}

bool RepositoryIdentities::insert(const QString &path)
{
    const QString found = key(path);
    // The first path stays; a later path to the same repository is refused.
    if (m_pathByKey.contains(found))
        return false;
    m_pathByKey.insert(found, path);
    return true;
}

std::optional<QString> RepositoryIdentities::find(const QString &path) const
{
    const auto found = m_pathByKey.constFind(key(path));
    if (found == m_pathByKey.cend())
        return std::nullopt;
    return *found;
}
