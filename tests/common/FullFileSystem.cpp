/*
 * Mounts a small tmpfs over a directory inside a private mount namespace and fills it until writes
 * fail with ENOSPC. The object exists only after mountOver has mounted, so fill always has a mount
 * to fill. The namespace is entered once per process and the outcome is cached, so every later
 * call reports the same result and reason. The destructor detaches the mount lazily, so it goes
 * away even while files below it are still open.
 */
#include "common/FullFileSystem.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString lastError(const char *what)
{
    return QLatin1String(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool enterPrivateMountNamespace(QString *why)
{
    // -1 means not tried yet, 0 means failed with `reason`, and 1 means inside the private
    // namespace; only the first call does the work.
    static int result = -1;
    static QString reason;
    if (result < 0) {
        if (::geteuid() != 0) {
            reason = QStringLiteral("not running as root");
            result = 0;
        } else if (::unshare(CLONE_NEWNS) != 0) {
            reason = lastError("unshare");
            result = 0;
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason = lastError("making mounts private");
            result = 0;
        } else {
            result = 1;
        }
    }
    if (why)
        *why = reason;
    return result == 1;
}

} // namespace

std::unique_ptr<FullFileSystem> FullFileSystem::mountOver(const QString &directory, QString *why)
{
    if (!enterPrivateMountNamespace(why))
        return nullptr;
    const QByteArray target = QFile::encodeName(directory);
    // The size of 64k keeps the file system small enough for fill to exhaust it quickly.
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        if (why)
            *why = lastError("mount");
        return nullptr;
    }
    return std::unique_ptr<FullFileSystem>(new FullFileSystem(directory));
}

FullFileSystem::FullFileSystem(const QString &directory)
    : m_directory(directory)
{ }

FullFileSystem::~FullFileSystem()
{
    ::umount2(QFile::encodeName(m_directory).constData(), MNT_DETACH);
}

bool FullFileSystem::fill()
{
    const QByteArray path = QFile::encodeName(m_directory + QStringLiteral("/.filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'f');
    bool full = false;
    // 64 KiB in 512-byte steps fills it well within this bound.
    for (int i = 0; i < 1024 && !full; ++i) {
        const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
        // Only ENOSPC counts as full; any other error leaves the loop going until its 1024 blocks
        // are tried.
        full = written < 0 && errno == ENOSPC;
    }
    // Single bytes for a tail smaller than one block.
    while (full) {
        // Keeps writing until even one byte fails, so the space left after the last failed
        // 512-byte write is used up too.
        if (::write(fd, "f", 1) < 0)
            break;
    }
    ::close(fd);
    return full;
}
