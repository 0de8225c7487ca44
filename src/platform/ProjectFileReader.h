#pragma once

#include <QByteArray>
#include <QString>

// Reads the files of a repository that the dependency checks look at (manifests, lock files,
// requirement files) without trusting what they are: only a regular file (a symbolic link is
// followed) of at most a cap is read. A FIFO, a device or a directory in a file's place is turned
// down from its attributes, and the open never blocks, so such a file can neither hold the
// reader for good nor feed it without end. Safe on any thread.
namespace ProjectFileReader {

constexpr qint64 DefaultLimit = 16 * 1024 * 1024;

struct Result
{
    enum class Status {
        // Nothing there, or a link that leads nowhere.
        Missing,
        // A regular file within the cap; read() holds its bytes, examine() reads nothing.
        Usable,
        // Not a regular file, larger than the cap, or not readable.
        Unusable,
    };

    Status status = Status::Missing;
    QByteArray bytes;
    // Why the file cannot be used, worded to follow its name: "is not a regular file (a FIFO)",
    // "is not a regular file (a link to a character device)", "is larger than 16 MiB",
    // "could not be read (Permission denied)". Empty unless unusable.
    QString reason;
};

// The whole file at `path` when it is a regular file of at most `limit` bytes.
Result read(const QString &path, qint64 limit = DefaultLimit);

// The same verdict from the file's attributes alone, without opening it: for a file that another
// program (a package manager) is about to read.
Result examine(const QString &path, qint64 limit = DefaultLimit);

} // namespace ProjectFileReader
