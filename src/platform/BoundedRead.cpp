/*
 * Reads a descriptor to end of file into a buffer that doubles as it fills but never grows beyond
 * limit + 1 bytes, so filling that extra byte proves that the content exceeds the cap.
 */
#include "platform/BoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace BoundedRead {

Outcome readAtMost(int fd, qint64 expectedSize, qint64 limit)
{
    // One byte past the cap tells a file that grew since fstat.
    QByteArray bytes(qsizetype(std::clamp<qint64>(expectedSize, 0, limit)) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                return { Outcome::Status::TooLarge, {}, 0 };
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, limit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return { Outcome::Status::Failed, {}, errno };
        }
        if (got == 0)
            break;
        filled += got;
    }
    // Catches a read that filled byte limit + 1 and was followed by end of file.
    if (filled > limit)
        return { Outcome::Status::TooLarge, {}, 0 };
    bytes.truncate(filled);
    return { Outcome::Status::Read, bytes, 0 };
}

} // namespace BoundedRead
