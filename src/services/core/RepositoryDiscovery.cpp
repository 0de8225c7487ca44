#include "services/core/RepositoryDiscovery.h"

#include "models/HomePath.h"
#include "models/RepositoryReadProblem.h"
#include "platform/DirectoryListing.h"
#include "services/core/RepositoryIdentities.h"
#include "services/core/WatchExcludes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace RepositoryDiscovery {

namespace {

// The walk works on encoded file names so that a whole home directory costs one readdir per
// directory plus one stat per subdirectory, without decoding every entry.
class Walker
{
public:
    explicit Walker(const QStringList &ignorePaths)
    {
        for (const QString &path : ignorePaths)
            m_ignored.push_back(QFile::encodeName(normalizePath(path)));
        for (const QString &name : discoveryTraversalExcludes())
            m_excludes.insert(QFile::encodeName(name));
    }

    bool isIgnored(const QByteArray &path) const
    {
        for (const QByteArray &ignored : m_ignored) {
            if (!path.startsWith(ignored))
                continue;
            // Whole components only: "archive" must not swallow "archive-2024". The root
            // ends in "/" already and covers every path.
            if (path.size() == ignored.size() || ignored.endsWith('/') || path.at(ignored.size()) == '/')
                return true;
        }
        return false;
    }

    // A scan directory given as a link to a directory is walked; links below it are not.
    void walk(const QByteArray &directory, bool followLink = false)
    {
        std::vector<QByteArray> names;
        if (!subdirectories(directory, followLink, names)) {
            // A folder closed to this user hides what is below it; one gone since it was listed
            // hides nothing.
            if (errno == EACCES || errno == EPERM)
                m_unreadable.insert(directory);
            return;
        }
        for (const QByteArray &name : names) {
            const QByteArray path = join(directory, name);
            if (isIgnored(path))
                continue;
            if (holdsGitEntry(path)) {
                if (m_found.insert(path).second)
                    m_foundInOrder.push_back(path);
                continue;
            }
            if (name.startsWith('.') || m_excludes.contains(name))
                continue;
            walk(path);
        }
    }

    // Each repository once: of two paths to it (the scan directories named it through a link
    // and by its real path), the one found first.
    QStringList repositories() const
    {
        RepositoryIdentities identities;
        std::set<QByteArray> kept;
        for (const QByteArray &path : m_foundInOrder) {
            if (identities.insert(QFile::decodeName(path)))
                kept.insert(path);
        }
        // Byte order of UTF-8 names is code-point order.
        QStringList list;
        list.reserve(qsizetype(kept.size()));
        for (const QByteArray &path : kept)
            list.append(QFile::decodeName(path));
        return list;
    }

    QStringList unreadableDirectories() const
    {
        QStringList list;
        list.reserve(qsizetype(m_unreadable.size()));
        for (const QByteArray &path : m_unreadable)
            list.append(QFile::decodeName(path));
        return list;
    }

private:
    static QByteArray join(const QByteArray &directory, const QByteArray &name)
    {
        QByteArray path = directory;
        if (!path.endsWith('/'))
            path += '/';
        return path += name;
    }

    // Real subdirectories of `directory` in listing order; symbolic links and unreadable
    // entries are left out. Reads everything before returning so that only one directory is
    // open at a time, however deep the tree. False, errno saying why, when `directory` cannot
    // be read.
    static bool subdirectories(const QByteArray &directory, bool followLink, std::vector<QByteArray> &names)
    {
        std::vector<DirectoryListing::Entry> entries;
        if (!DirectoryListing::read(directory.constData(), followLink, entries))
            return false;
        for (const DirectoryListing::Entry &entry : entries) {
            if (entry.isDirectory)
                names.emplace_back(entry.name.data(), qsizetype(entry.name.size()));
        }
        return true;
    }

    // A ".git" directory, a ".git" file (linked worktree, submodule) or a link to either.
    static bool holdsGitEntry(const QByteArray &path)
    {
        struct stat info;
        const QByteArray gitPath = path + "/.git";
        return ::stat(gitPath.constData(), &info) == 0;
    }

    std::vector<QByteArray> m_ignored;
    QSet<QByteArray> m_excludes;
    std::set<QByteArray> m_found;
    std::vector<QByteArray> m_foundInOrder;
    std::set<QByteArray> m_unreadable;
};

} // namespace

const QSet<QString> &discoveryTraversalExcludes()
{
    static const QSet<QString> names = [] {
        QSet<QString> set = WatchExcludes::defaultExcludes();
        set.insert(QStringLiteral(".git"));
        return set;
    }();
    return names;
}

QString normalizePath(const QString &path)
{
    // Paths are compared on every refresh: the working directory is asked for only for a relative
    // one, and an absolute one is told by its slash (QDir::isAbsolutePath builds a QFileInfo).
    const QString expanded = HomePath::expandTilde(path);
    QString cleaned = QDir::cleanPath(
        expanded.startsWith(QLatin1Char('/')) ? expanded : QDir::current().absoluteFilePath(expanded));
    // cleanPath keeps ".." directly below the root; the root's parent is the root.
    while (cleaned == QLatin1String("/..") || cleaned.startsWith(QLatin1String("/../")))
        cleaned = cleaned.size() == 3 ? QStringLiteral("/") : cleaned.mid(3);
    return cleaned;
}

Discovery discover(const QStringList &scanDirectories, const QStringList &ignorePaths)
{
    Walker walker(ignorePaths);
    for (const QString &directory : scanDirectories) {
        const QByteArray root = QFile::encodeName(normalizePath(directory));
        if (walker.isIgnored(root))
            continue;
        walker.walk(root, true);
    }
    return { walker.repositories(), walker.unreadableDirectories() };
}

QStringList discoverRepos(const QStringList &scanDirectories, const QStringList &ignorePaths)
{
    return discover(scanDirectories, ignorePaths).repositories;
}

QString unreadableDirectoryText(const QString &directory)
{
    return RepositoryReadProblem(directory, RepositoryReadProblem::Kind::PermissionDenied,
                                 HomePath::abbreviate(directory))
        .description();
}

QStringList missingDirectories(const QStringList &scanDirectories)
{
    QStringList missing;
    for (const QString &directory : scanDirectories) {
        const QString path = normalizePath(directory);
        struct stat info;
        // stat follows a link, as the walk does for a scan directory. Behind a folder closed to
        // this user nothing can be told missing; the walk names it as unreadable.
        const bool isDirectory = ::stat(QFile::encodeName(path).constData(), &info) == 0
            ? S_ISDIR(info.st_mode)
            : errno == EACCES;
        if (!isDirectory && !missing.contains(path))
            missing.append(path);
    }
    return missing;
}

} // namespace RepositoryDiscovery
