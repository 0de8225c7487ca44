/*
 * Takes the single-instance lock as a non-blocking exclusive flock() on a file the object keeps
 * open, after creating its folder. acquire() reports each failure as an InstanceLockError, telling
 * a lock held elsewhere (EWOULDBLOCK) apart from other errors, then writes the process id into the
 * locked file.
 */
#include "InstanceLock.h"

#include "FolderCreation.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(int fileDescriptor, const QUrl &lockUrl)
    : m_fileDescriptor(fileDescriptor)
    , m_lockUrl(lockUrl)
{ }

InstanceLock::~InstanceLock()
{
    ::flock(m_fileDescriptor, LOCK_UN);
    ::close(m_fileDescriptor);
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QUrl &lockUrl,
                                                    std::optional<InstanceLockError> *error)
{
    const auto fail = [error](const InstanceLockError &reason) {
        if (error)
            *error = reason;
        return nullptr;
    };

    const QString path = lockUrl.toLocalFile();
    if (const auto folderError = FolderCreation::createFolder(QFileInfo(path).path()))
        return fail(InstanceLockError::folderCreationFailed(*folderError));

    const QByteArray nativePath = QFile::encodeName(path);
    // Without O_TRUNC, a later copy opening the file leaves the holder's pid intact. O_CLOEXEC
    // keeps executed child processes from inheriting the descriptor and with it the lock.
    const int descriptor = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return fail(InstanceLockError::openFailed(errno));

    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close(), which may overwrite it.
        const int lockError = errno;
        ::close(descriptor);
        if (lockError == EWOULDBLOCK)
            return fail(InstanceLockError::alreadyRunning());
        return fail(InstanceLockError::lockFailed(lockError));
    }

    recordCurrentProcessId(descriptor);
    return std::unique_ptr<InstanceLock>(new InstanceLock(descriptor, lockUrl));
}

void InstanceLock::recordCurrentProcessId(int fileDescriptor)
{
    // The id is informational only: a failed write must not give up a lock we hold.
    const QByteArray text = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    // Truncating first keeps a shorter pid from leaving digits of a longer earlier one behind.
    const int truncated = ::ftruncate(fileDescriptor, 0);
    const ssize_t written = ::pwrite(fileDescriptor, text.constData(), size_t(text.size()), 0);
    Q_UNUSED(truncated);
    Q_UNUSED(written);
}
