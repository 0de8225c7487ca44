/*
 * Answers file-system questions with direct POSIX calls on byte paths: lstat and stat share one
 * Status builder, realpath and readlink return paths, and reads and listings stop at the caller's
 * limit. Failures become empty or default results, never error codes.
 */
#include "platform/NativePath.h"

#include "platform/DirectoryListing.h"

#include <QString>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NativePath {

namespace {

Status fromStat(const struct stat &info, bool isLink)
{
    Status status;
    status.exists = true;
    status.isSymLink = isLink;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isRegularFile = S_ISREG(info.st_mode);
    // Any of the three execute bits counts, whoever the caller is.
    status.isExecutable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    status.size = qint64(info.st_size);
    // Seconds and nanoseconds joined into one count; e.g. 5 s and 250 ns give 5000000250.
    status.modifiedNanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    return status;
}

} // namespace

Status entryStatus(const QByteArray &path)
{
    struct stat info;
    if (path.isEmpty() || ::lstat(path.constData(), &info) != 0)
        return {};
    return fromStat(info, S_ISLNK(info.st_mode));
}

Status targetStatus(const QByteArray &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0)
        return {};
    return fromStat(info, false);
}

QByteArray canonicalPath(const QByteArray &path)
{
    if (path.isEmpty())
        return {};
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

bool isSameOrInside(const QByteArray &path, const QByteArray &root)
{
    if (root.isEmpty() || !path.startsWith(root))
        return false;
    // Whole-component match: with root /a/b, both /a/b and /a/b/c pass but /a/bc fails; a root
    // ending in a slash, such as /, admits every path starting with it.
    return path.size() == root.size() || root.endsWith('/') || path.at(root.size()) == '/';
}

QByteArray linkTarget(const QByteArray &path)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    // readlink does not terminate the buffer, so the returned length alone sets the size.
    const ssize_t length = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
    if (length < 0)
        return {};
    buffer.truncate(qsizetype(length));
    return buffer;
}

QByteArray readHead(const QByteArray &path, qint64 limit)
{
    // O_NOFOLLOW refuses a link in the last component, and O_NONBLOCK keeps a FIFO from holding
    // the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray content;
    char chunk[64 * 1024];
    while (content.size() < limit) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The last chunk is cut to fit: with limit 100 and 70 bytes held, only 30 bytes of the
        // next read are kept.
        content.append(chunk, qsizetype(std::min<qint64>(got, limit - content.size())));
    }
    ::close(fd);
    return content;
}

QList<QByteArray> entriesBelow(const QByteArray &path, qsizetype limit)
{
    QList<QByteArray> entries;
    QList<QByteArray> pending { path };
    std::vector<DirectoryListing::Entry> listing;
    // Directories wait on a stack taken from the end, so the walk is depth first.
    while (!pending.isEmpty() && entries.size() < limit) {
        const QByteArray directory = pending.takeLast();
        listing.clear();
        // Below the top, a directory swapped for a link since it was listed is not entered.
        if (!DirectoryListing::read(directory.constData(), directory == path, listing))
            continue;
        for (const DirectoryListing::Entry &entry : listing) {
            const QByteArray child = directory + '/' + QByteArray::fromStdString(entry.name);
            entries.append(child);
            if (entries.size() >= limit)
                break;
            if (entry.isDirectory)
                pending.append(child);
        }
    }
    return entries;
}

bool isExactUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace NativePath
