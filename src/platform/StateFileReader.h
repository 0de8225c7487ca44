#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Reads the application's caches and state files, which are only ever small: a file past the cap
// is turned down from its size alone, never read into memory. What cannot be used is renamed
// aside ("<name>.broken-<UTC time>"), so the next write starts afresh without destroying it.
namespace StateFileReader {

constexpr qint64 DefaultLimit = 16 * 1024 * 1024;

struct Result
{
    enum class Status {
        Missing,
        Read,
        // Not a regular file, no permission to read, a read error, or larger than the cap.
        Unusable,
    };

    Status status = Status::Missing;
    QByteArray bytes;
    // Why the file is unusable.
    QString error;
};

// The whole file at `path` (a symbolic link is followed) when it is a regular file of at most
// `limit` bytes.
Result read(const QString &path, qint64 limit = DefaultLimit);

// The file's bytes, or nothing when it is missing or unusable; an unusable one is set aside.
std::optional<QByteArray> readOrSetAside(const QString &path, qint64 limit = DefaultLimit);

// Renames `path` to "<path>.broken-<time as yyyyMMdd-HHmmss-zzz in UTC>". Returns the new path,
// or nothing when the rename failed.
std::optional<QString> setAside(const QString &path, const QDateTime &time = QDateTime::currentDateTimeUtc());

} // namespace StateFileReader
