/*
 * Opens a state file non-blocking, checks the open descriptor with fstat for kind and size, then
 * reads at most the cap; readOrSetAside renames an unusable file aside with a UTC timestamp so it
 * survives for inspection.
 */
#include "platform/StateFileReader.h"

#include "platform/BoundedRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StateFileReader {

namespace {

Result unusable(const QString &why)
{
    return Result { Result::Status::Unusable, {}, why };
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Result read(const QString &path, qint64 limit)
{
    // Non-blocking, so a FIFO put in a cache's place cannot hold the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file is Missing; any other open error, such as no permission, is unusable
        // and gets set aside by readOrSetAside.
        if (errno == ENOENT)
            return Result {};
        return unusable(systemError(errno));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };

    struct stat info;
    if (::fstat(fd, &info) != 0)
        return unusable(systemError(errno));
    if (!S_ISREG(info.st_mode))
        return unusable(S_ISDIR(info.st_mode) ? systemError(EISDIR) : QStringLiteral("not a regular file"));
    const auto tooLarge = [limit] {
        return unusable(QStringLiteral("larger than %1 bytes").arg(limit));
    };
    if (info.st_size > limit)
        return tooLarge();

    BoundedRead::Outcome read = BoundedRead::readAtMost(fd, info.st_size, limit);
    switch (read.status) {
    case BoundedRead::Outcome::Status::TooLarge:
        return tooLarge();
    case BoundedRead::Outcome::Status::Failed:
        return unusable(systemError(read.error));
    case BoundedRead::Outcome::Status::Read:
        break;
    }
    return Result { Result::Status::Read, std::move(read.bytes), {} };
}

std::optional<QByteArray> readOrSetAside(const QString &path, qint64 limit)
{
    Result result = read(path, limit);
    // Missing files are not renamed; only an unusable one is moved aside, and a failed rename is
    // ignored here.
    if (result.status == Result::Status::Unusable)
        setAside(path);
    if (result.status != Result::Status::Read)
        return std::nullopt;
    return std::move(result.bytes);
}

std::optional<QString> setAside(const QString &path, const QDateTime &time)
{
    const QString aside
        = path + QStringLiteral(".broken-") + time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return std::nullopt;
    return aside;
}

} // namespace StateFileReader
