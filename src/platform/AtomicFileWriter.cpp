/*
 * Replaces a file as a whole. write resolves a symbolic link, creates a uniquely named hidden
 * temporary file in the target's directory, sets its mode, writes all the bytes, syncs and closes
 * it, renames it over the target and then syncs the directory. A TemporaryFile guard unlinks the
 * temporary file on every early return until the rename clears its path. A test device path,
 * guarded by a mutex, can redirect the data bytes, and a separate function deletes old temporary
 * files that crashed writes left behind.
 */
#include "platform/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace AtomicFileWriter {

namespace {

// Guards testingDevice, which tests may set from one thread while writers read it from others.
Q_CONSTINIT QBasicMutex testingMutex;
QString testingDevice;

QString testingDevicePath()
{
    const QMutexLocker lock(&testingMutex);
    return testingDevice;
}

QString systemError(const char *what, const QString &path, int error)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)));
}

// Closes the descriptor and removes the temporary file unless it was renamed into place.
class TemporaryFile
{
public:
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.isEmpty())
            ::unlink(path.constData());
    }

    int fd = -1;
    QByteArray path;
};

// Loops because write() may accept fewer bytes than asked. EINTR is retried, and a return of 0 is
// reported as ENOSPC so that the loop cannot spin forever.
bool writeAll(int fd, const QByteArray &data, int *error)
{
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (written == 0) {
            *error = ENOSPC;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

} // namespace

std::optional<QString> write(const QString &path, const QByteArray &data, Permissions permissions)
{
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // A dangling link gives an empty canonical path; target then stays the link itself, and
        // the rename replaces the link.
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QFileInfo targetInfo(target);
    // The temporary file lives in the target's directory so that rename() stays on one file
    // system, where it replaces the target atomically.
    const QByteArray directory = QFile::encodeName(targetInfo.absolutePath());

    struct stat existing
    {
    };
    const bool hasExisting = ::stat(nativeTarget.constData(), &existing) == 0;
    if (hasExisting && S_ISDIR(existing.st_mode))
        return systemError("cannot replace", target, EISDIR);

    TemporaryFile temporary;
    // O_EXCL makes the open fail when the name already exists; each EEXIST draws a new random
    // name, and the loop gives up after 101 collisions.
    for (int attempt = 0; temporary.fd < 0; ++attempt) {
        // Named with a leading "." and a random tail, so it never carries the target's extension.
        const QByteArray candidate = directory + "/." + QFile::encodeName(targetInfo.fileName()) + ".tmp-"
            + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // 0666 lets the umask decide, as for any new file.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.fd = fd;
            temporary.path = candidate;
        } else if (errno != EEXIST || attempt >= 100) {
            return systemError("cannot create a temporary file for", target, errno);
        }
    }
    // OwnerOnly always gives 0600. KeepExisting copies all permission bits of the old file,
    // including setuid, setgid and sticky (07777), and leaves a new file at 0666 minus the umask;
    // existing is read only when hasExisting is true.
    const bool setMode = permissions == Permissions::OwnerOnly || hasExisting;
    const mode_t mode = permissions == Permissions::OwnerOnly ? 0600 : existing.st_mode & 07777;
    if (setMode && ::fchmod(temporary.fd, mode) != 0)
        return systemError("cannot set the permissions of", target, errno);

    int writeFd = temporary.fd;
    int deviceFd = -1;
    // With "/dev/full" the write fails, the guard removes the temporary file and the old file
    // stays in place.
    if (const QString device = testingDevicePath(); !device.isEmpty()) {
        deviceFd = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_CLOEXEC);
        if (deviceFd < 0)
            return systemError("cannot open", device, errno);
        writeFd = deviceFd;
    }
    int error = 0;
    const bool written = writeAll(writeFd, data, &error);
    if (deviceFd >= 0)
        ::close(deviceFd);
    if (!written)
        return systemError("cannot write", target, error);
    if (::fsync(temporary.fd) != 0)
        return systemError("cannot sync", target, errno);
    // close() can report a deferred write error (on network file systems, for example).
    const int fd = std::exchange(temporary.fd, -1);
    if (::close(fd) != 0)
        return systemError("cannot write", target, errno);

    if (::rename(temporary.path.constData(), nativeTarget.constData()) != 0)
        return systemError("cannot replace", target, errno);
    // From here on the path names the target, so the guard must not unlink it.
    temporary.path.clear();

    // Makes the rename itself durable; the new content is in place either way.
    const int directoryFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to open or sync the directory is ignored, and the write still reports success.
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return std::nullopt;
}

// Deletes only regular or system files, never symbolic links, whose whole name fits the pattern;
// for example ".settings.json.tmp-1k3f9z" matches. QByteArray::number with base 36 gives
// lower-case digits, which the pattern expects. A file is counted only when QFile::remove
// succeeds.
int removeLeftoverTemporaryFiles(const QString &directory, const QDateTime &modifiedBefore)
{
    // Only names this writer makes: ".<name>.tmp-<base 36>".
    static const QRegularExpression temporaryName(QStringLiteral("^\\..+\\.tmp-[0-9a-z]+$"));
    int removed = 0;
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System
                                                              | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        if (temporaryName.match(file.fileName()).hasMatch() && file.lastModified() < modifiedBefore
            && QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

void setWriteDeviceForTesting(const QString &devicePath)
{
    const QMutexLocker lock(&testingMutex);
    testingDevice = devicePath;
}

QString writeDeviceForTesting()
{
    return testingDevicePath();
}

} // namespace AtomicFileWriter
