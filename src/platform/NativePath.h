#pragma once

#include <QByteArray>
#include <QList>

// File-system questions about paths given as the bytes the system uses. A Linux file name need
// not be valid UTF-8, and Qt's file classes decode names with replacement characters, so they
// cannot reach such a file; these calls go to the system with the bytes unchanged.
namespace NativePath {

// What lstat (or, following links, stat) says about a path.
struct Status
{
    bool exists = false;
    bool isSymLink = false;
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isExecutable = false;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
};

// The entry itself; a symbolic link is not followed.
Status entryStatus(const QByteArray &path);
// What the path leads to, symbolic links followed.
Status targetStatus(const QByteArray &path);

// The path with every symbolic link, "." and ".." resolved; empty when it does not exist.
QByteArray canonicalPath(const QByteArray &path);

// Whether `path` is `root` or lies below it, compared as whole components. Both canonical.
bool isSameOrInside(const QByteArray &path, const QByteArray &root);

// A symbolic link's target as stored; empty for anything else.
QByteArray linkTarget(const QByteArray &path);

// The first `limit` bytes of a regular file; empty when it cannot be read.
QByteArray readHead(const QByteArray &path, qint64 limit);

// The paths below the directory `path`, every level, without following links into other
// directories; at most `limit` of them, in no particular order.
QList<QByteArray> entriesBelow(const QByteArray &path, qsizetype limit);

// Whether `bytes` decode as UTF-8 and encode back to the same bytes, so that a QString names
// the same file.
bool isExactUtf8(const QByteArray &bytes);

} // namespace NativePath
