/*
 * Judges a repository file from stat before touching it: examine() stops at that verdict, while
 * read() also opens it non-blocking, judges the open descriptor again with fstat, and only then
 * hands it to a bounded read. Every refusal goes through unusable(), carrying a reason worded to
 * follow the file's name.
 */
#include "platform/ProjectFileReader.h"

#include "platform/BoundedRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectFileReader {

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

Result unusable(const QString &reason)
{
    return Result { Result::Status::Unusable, {}, reason };
}

Result unreadable(int error)
{
    return unusable(
        QStringLiteral("could not be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error))));
}

QString sizeText(qint64 bytes)
{
    // Whole mebibytes are named as such, e.g. 16777216 gives "16 MiB" and 1000 gives "1000 bytes".
    if (bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString kindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    return QStringLiteral("an unknown kind of file");
}

Result tooLarge(qint64 limit)
{
    return unusable(QStringLiteral("is larger than ") + sizeText(limit));
}

// The verdict on attributes that stat gave for `path` (links followed).
Result judge(const QByteArray &path, const struct stat &info, qint64 limit)
{
    // stat already followed links, so a second lstat tells whether the path itself is a link, to
    // word the reason as "a link to" the kind found.
    if (!S_ISREG(info.st_mode)) {
        struct stat own;
        const bool link = ::lstat(path.constData(), &own) == 0 && S_ISLNK(own.st_mode);
        return unusable(QStringLiteral("is not a regular file (")
                        + (link ? QStringLiteral("a link to ") : QString()) + kindText(info.st_mode)
                        + QLatin1Char(')'));
    }
    if (info.st_size > limit)
        return tooLarge(limit);
    return Result { Result::Status::Usable, {}, {} };
}

Result examineEncoded(const QByteArray &path, qint64 limit)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0) {
        // A missing path, or one whose parent is not a directory, counts as missing rather than
        // unusable.
        if (errno == ENOENT || errno == ENOTDIR)
            return Result {};
        return unreadable(errno);
    }
    return judge(path, info, limit);
}

} // namespace

Result examine(const QString &path, qint64 limit)
{
    return examineEncoded(QFile::encodeName(path), limit);
}

Result read(const QString &path, qint64 limit)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Judged before the open, as opening some devices does something of its own.
    Result verdict = examineEncoded(encoded, limit);
    if (verdict.status != Result::Status::Usable)
        return verdict;

    // Non-blocking, so a FIFO swapped in since the stat cannot hold the open.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A file removed between stat and open counts as missing; other open errors are unreadable.
    if (fd < 0)
        return errno == ENOENT ? Result {} : unreadable(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return unreadable(errno);
    // Judged again on the opened descriptor, since the path may have been swapped for something
    // else between stat and open.
    verdict = judge(encoded, info, limit);
    if (verdict.status != Result::Status::Usable)
        return verdict;

    BoundedRead::Outcome read = BoundedRead::readAtMost(fd, info.st_size, limit);
    switch (read.status) {
    case BoundedRead::Outcome::Status::TooLarge:
        // TooLarge from the bounded read gives the same reason as the size check.
        return tooLarge(limit);
    case BoundedRead::Outcome::Status::Failed:
        return unreadable(read.error);
    case BoundedRead::Outcome::Status::Read:
        break;
    }
    return Result { Result::Status::Usable, std::move(read.bytes), {} };
}

} // namespace ProjectFileReader
