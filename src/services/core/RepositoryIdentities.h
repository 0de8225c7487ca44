#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Paths that lead to repositories, one per repository: a symbolic link, a bind mount, the real
// path, "~", "." or ".." and a trailing slash all lead to the same one. The paths themselves are
// kept as given; only the comparison resolves them. Reads the file system; safe on any thread.
class RepositoryIdentities
{
public:
    RepositoryIdentities() = default;
    // Each repository's first path in `paths`.
    explicit RepositoryIdentities(const QStringList &paths);

    // What two paths to one repository have in common: the device and inode of the folder,
    // which links and bind mounts share; for a path that cannot be looked at (missing, or below
    // a folder this user may not enter), the spelled key.
    static QString key(const QString &path);
    // The key of a path compared as written, without the file system: "~", ".", ".." and
    // redundant slashes resolved.
    static QString spelledKey(const QString &path);

    // How often a path has been looked up in the file system to tell its repository, since
    // start and on any thread; lets tests and benchmarks see where that happens.
    static quint64 fileSystemLookups();

    // `paths` without the later paths to a repository already listed, in their order.
    static QStringList firstOfEach(const QStringList &paths);
    // The same with the keys known already (path -> key()); a path without one is compared by its
    // spelled key. Reads nothing from the file system.
    static QStringList firstOfEach(const QStringList &paths, const QHash<QString, QString> &keys);

    // Keeps `path` unless a path to its repository is kept already; says whether it was kept.
    bool insert(const QString &path);

    // The kept path that leads to the same repository as `path`.
    std::optional<QString> find(const QString &path) const;
    bool contains(const QString &path) const { return find(path).has_value(); }

private:
    QHash<QString, QString> m_pathByKey;
};
