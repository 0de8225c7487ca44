#pragma once

#include <QByteArray>

// Reads what an open descriptor holds up to a cap, for the readers of files that someone else may
// have put in place: a file that grows while it is read, or a device, never feeds them without end.
namespace BoundedRead {

struct Outcome
{
    enum class Status { Read, TooLarge, Failed };

    Status status = Status::Read;
    QByteArray bytes;
    // errno of the failed read.
    int error = 0;
};

// Reads `fd` to its end, at most `limit` bytes; `expectedSize` (fstat's) sizes the first buffer.
Outcome readAtMost(int fd, qint64 expectedSize, qint64 limit);

} // namespace BoundedRead
